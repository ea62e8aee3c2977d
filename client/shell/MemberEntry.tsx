import type { MouseEvent } from 'react';
import type { Channel, User } from '../core/records';
import { Avatar } from './Avatar';
import { timedOut } from './memberActions';
import { topRole, type ListedMember } from './memberGroups';
import { PRESENCE } from './presence';
import './members.css';

const ACTIVITY_ICONS: Readonly<Record<string, string>> = {
  playing: '🎮',
  watching: '👀',
  listening: '🎵',
  streaming: '📡',
};

export function activityIcon(type: string | undefined): string {
  return (type !== undefined && Object.hasOwn(ACTIVITY_ICONS, type) ? ACTIVITY_ICONS[type] : undefined) ?? '🎮';
}

type LiveLook = Pick<
  User,
  'activity' | 'activity_type' | 'active_frame_class' | 'active_name_class' | 'active_list_class'
>;

/**
 * The activity and the cosmetic classes: the gateway's online entry is newer than the loaded member
 * record, so each field it carries wins, a cleared one (null) included.
 */
export function liveLook(member: ListedMember, live: User | undefined): LiveLook {
  const pick = <K extends keyof LiveLook>(field: K): LiveLook[K] =>
    live?.[field] !== undefined ? live[field] : member[field];
  return {
    activity: pick('activity'),
    activity_type: pick('activity_type'),
    active_frame_class: pick('active_frame_class'),
    active_name_class: pick('active_name_class'),
    active_list_class: pick('active_list_class'),
  };
}

export interface MemberEntryProps {
  member: ListedMember;
  online: boolean;
  /** The member's entry in the gateway's online users, when there is one. */
  live: User | undefined;
  isServerOwner: boolean;
  /** The channel of the selected server the member talks in. */
  voiceChannel: Pick<Channel, 'id' | 'name'> | null;
  onOpenProfile: () => void;
  onContextMenu: (event: MouseEvent) => void;
}

function statusColour(member: ListedMember, online: boolean): string {
  if (!online) return PRESENCE.offline.colour;
  const status = member.status ?? 'online';
  return (Object.hasOwn(PRESENCE, status) ? PRESENCE[status] : PRESENCE.online).colour;
}

/** One member: picture with status, name with its marks, custom status and activity. */
export function MemberEntry(props: MemberEntryProps) {
  const { member, online, voiceChannel } = props;
  const look = liveLook(member, props.live);
  const roleColour = topRole(member)?.color || undefined;
  const classes = ['member-entry', online ? '' : 'member-offline', look.active_list_class ?? '']
    .filter(Boolean)
    .join(' ');
  return (
    <li>
      <button
        type="button"
        className={classes}
        data-member-id={member.id}
        onClick={props.onOpenProfile}
        onContextMenu={(event) => {
          event.preventDefault();
          props.onContextMenu(event);
        }}
      >
        <span className="avatar-with-dot">
          {/* The frame draws around the picture, which an image element cannot do itself. */}
          <span className={`avatar-frame${look.active_frame_class ? ` ${look.active_frame_class}` : ''}`}>
            <Avatar
              src={member.avatar}
              name={member.username}
              size={32}
              style={roleColour ? { border: `2px solid ${roleColour}` } : undefined}
            />
          </span>
          <span className="status-dot" style={{ background: statusColour(member, online) }} />
        </span>
        <span className="member-text">
          <span className="member-name-line">
            <span
              className={`member-name${look.active_name_class ? ` ${look.active_name_class}` : ''}`}
              style={look.active_name_class ? undefined : { color: roleColour }}
            >
              {member.username}
            </span>
            {props.isServerOwner ? <span className="member-mark">👑</span> : null}
            {timedOut(member) ? (
              <span className="member-mark" title="Timeout aktiv">
                ⏱️
              </span>
            ) : null}
            {voiceChannel ? (
              <span className="member-mark member-voice" title={`In ${voiceChannel.name}`}>
                🔊 {voiceChannel.name}
              </span>
            ) : null}
          </span>
          {member.custom_status || member.custom_status_emoji ? (
            <span className="member-custom-status">
              {member.custom_status_emoji ? `${member.custom_status_emoji} ` : ''}
              {member.custom_status ?? ''}
            </span>
          ) : null}
          {look.activity ? (
            <span className="member-activity">
              {activityIcon(look.activity_type)} {look.activity}
            </span>
          ) : null}
        </span>
      </button>
    </li>
  );
}
