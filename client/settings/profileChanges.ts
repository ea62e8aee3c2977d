// Which profile fields the save button sends: only those that differ from the stored record.
import type { PresenceStatus, User } from '../core/records';
import type { OwnUserChange } from './settingsRequests';

export interface ProfileDraft {
  username: string;
  status: PresenceStatus;
  bio: string;
  pronouns: string;
  /** Empty while no colour is set. */
  accentColor: string;
}

export function profileDraftOf(user: User | null): ProfileDraft {
  return {
    username: user?.username ?? '',
    status: user?.status ?? 'online',
    bio: user?.bio ?? '',
    pronouns: user?.pronouns ?? '',
    accentColor: user?.accent_color ?? '',
  };
}

/** The changed fields; an absent text and an empty one count as equal, a cleared colour is sent as null. */
export function changedProfileFields(record: User, draft: ProfileDraft): OwnUserChange {
  const change: OwnUserChange = {};
  if (draft.username !== record.username) change.username = draft.username;
  if (draft.status !== (record.status ?? 'online')) change.status = draft.status;
  if (draft.bio !== (record.bio ?? '')) change.bio = draft.bio;
  if (draft.pronouns !== (record.pronouns ?? '')) change.pronouns = draft.pronouns;
  if (draft.accentColor !== (record.accent_color ?? '')) change.accent_color = draft.accentColor || null;
  return change;
}
