import type { MouseEvent } from 'react';
import type { Channel, Id, Server, User } from '../core/records';
import { MemberEntry } from './MemberEntry';
import { groupMembers, isOnline, type ListedMember, type MemberGroup } from './memberGroups';
import { PRESENCE } from './presence';
import './members.css';

/** The dot of an online group without a colour of its own. */
const ONLINE_GROUP_DOT = '#22c55e';

export interface MemberPanelProps {
  users: readonly ListedMember[];
  ownId: Id | null;
  onlineUsers: ReadonlyMap<Id, User>;
  voiceStates: ReadonlyMap<Id, Id | null>;
  server: Pick<Server, 'owner_id'>;
  /** The selected server's channels. */
  channels: readonly Pick<Channel, 'id' | 'name'>[];
  onOpenProfile: (member: ListedMember) => void;
  onMemberContextMenu: (event: MouseEvent, member: ListedMember) => void;
}

function groupDot(group: MemberGroup): string {
  if (group.color) return group.color;
  return group.online ? ONLINE_GROUP_DOT : PRESENCE.offline.colour;
}

/** The selected server's members under their group headers. */
export function MemberPanel(props: MemberPanelProps) {
  const { users, ownId, onlineUsers, voiceStates, channels } = props;
  const groups = groupMembers(users, onlineUsers, ownId);
  const channelOf = (member: ListedMember) => {
    const channelId = voiceStates.get(member.id);
    return channelId ? (channels.find((channel) => channel.id === channelId) ?? null) : null;
  };
  return (
    <div className="member-panel-content">
      <h2 className="member-panel-title">MITGLIEDER — {users.length}</h2>
      {groups.map((group) => (
        <section key={group.key} className="member-group" aria-label={group.label}>
          <h3 className="member-group-header">
            <span className="member-group-dot" style={{ background: groupDot(group) }} />
            {group.label} — {group.members.length}
          </h3>
          <ul className="member-group-list">
            {group.members.map((member) => (
              <MemberEntry
                key={member.id}
                member={member}
                online={isOnline(member, onlineUsers, ownId)}
                live={onlineUsers.get(member.id)}
                isServerOwner={member.id === props.server.owner_id}
                voiceChannel={channelOf(member)}
                onOpenProfile={() => props.onOpenProfile(member)}
                onContextMenu={(event) => props.onMemberContextMenu(event, member)}
              />
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
