// The signed-in user's switches kept by the backend. Every absent switch counts as on, and who may write
// direct messages as "everyone".

export type DmPrivacy = 'everyone' | 'friends' | 'none';

export interface UserSettings {
  dm_privacy: DmPrivacy;
  show_online_status: boolean;
  read_receipts: boolean;
  notify_dm: boolean;
  notify_mention: boolean;
  notify_sound: boolean;
}

export type SwitchField = Exclude<keyof UserSettings, 'dm_privacy'>;

export const DEFAULT_USER_SETTINGS: Readonly<UserSettings> = {
  dm_privacy: 'everyone',
  show_online_status: true,
  read_receipts: true,
  notify_dm: true,
  notify_mention: true,
  notify_sound: true,
};

const PRIVACY_CHOICES: readonly DmPrivacy[] = ['everyone', 'friends', 'none'];

/** The backend's answer with every missing or unreadable field at its default; only an explicit false is off. */
export function withSettingsDefaults(answer: unknown): UserSettings {
  const given = answer !== null && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  const privacy = given.dm_privacy;
  const off = (field: SwitchField) => given[field] === false;
  return {
    dm_privacy: PRIVACY_CHOICES.includes(privacy as DmPrivacy) ? (privacy as DmPrivacy) : 'everyone',
    show_online_status: !off('show_online_status'),
    read_receipts: !off('read_receipts'),
    notify_dm: !off('notify_dm'),
    notify_mention: !off('notify_mention'),
    notify_sound: !off('notify_sound'),
  };
}
