import type { Id, Role } from '../core/records';
import { ContextMenu, MenuDivider, MenuItem, MenuSection } from './ContextMenu';
import { copyText } from './inviteLink';
import { ban, endTimeout, kick, timedOut, timeout, toggleRole } from './memberActions';
import type { ListedMember } from './memberGroups';
import './contextMenu.css';
import './members.css';

interface MemberContextMenuProps {
  x: number;
  y: number;
  member: ListedMember;
  serverId: Id;
  /** The server's roles, in its order. */
  roles: readonly Role[];
  isOwner: boolean;
  /** The member is the signed-in user. */
  isSelf: boolean;
  onOpenProfile: () => void;
  onSendMessage: () => void;
  /** A role was given or taken: the members are to be loaded again. */
  onRolesChanged: () => void;
  onClose: () => void;
}

function RoleToggle({ role, held, onToggle }: { role: Role; held: boolean; onToggle: () => void }) {
  const colour = role.color || undefined;
  return (
    <button
      type="button"
      role="menuitemcheckbox"
      aria-checked={held}
      className="context-menu-item member-role-toggle"
      onClick={(event) => {
        // The menu stays open, so that several roles can be set in a row.
        event.stopPropagation();
        onToggle();
      }}
    >
      <span
        className="member-role-box"
        style={{ borderColor: colour, background: held ? colour : 'transparent' }}
        aria-hidden
      >
        {held ? '✓' : ''}
      </span>
      {role.icon ? <span className="member-role-icon">{role.icon}</span> : null}
      <span style={{ color: colour }}>{role.name}</span>
    </button>
  );
}

/** What anybody may do with a member, and for the server owner their roles and the moderation. */
export function MemberContextMenu(props: MemberContextMenuProps) {
  const { member, serverId, isOwner, isSelf } = props;
  const namedRoles = props.roles.filter((role) => role.name !== 'everyone');
  const heldIds = new Set((member.roles ?? []).map((role) => role.id));
  return (
    <ContextMenu x={props.x} y={props.y} header={member.username} onClose={props.onClose}>
      <MenuItem label="👤 Profil anzeigen" onSelect={props.onOpenProfile} />
      {isSelf ? null : <MenuItem label="💬 Nachricht senden" onSelect={props.onSendMessage} />}
      <MenuItem label="📋 User-ID kopieren" onSelect={() => void copyText(member.id)} />
      {isOwner && namedRoles.length > 0 ? (
        <>
          <MenuSection label="Rollen" />
          {namedRoles.map((role) => (
            <RoleToggle
              key={role.id}
              role={role}
              held={heldIds.has(role.id)}
              onToggle={() => void toggleRole(serverId, member, role, props.onRolesChanged)}
            />
          ))}
        </>
      ) : null}
      {isOwner && !isSelf ? (
        <>
          <MenuDivider />
          <MenuItem label="👢 Kicken" danger onSelect={() => void kick(serverId, member)} />
          <MenuItem label="🔨 Bannen" danger onSelect={() => void ban(serverId, member)} />
          {timedOut(member) ? (
            <MenuItem label="⏱️ Timeout aufheben" onSelect={() => void endTimeout(serverId, member)} />
          ) : (
            <MenuItem label="⏱️ Timeout" onSelect={() => void timeout(serverId, member)} />
          )}
        </>
      ) : null}
    </ContextMenu>
  );
}
