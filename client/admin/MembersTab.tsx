// The members tab: every loaded member with the role chips known for it, kick and ban, and the roles of
// the selected member to give or take.
import { useStore } from 'zustand';
import type { Role, User } from '../core/records';
import { isEveryoneRole } from '../core/roles';
import { Avatar } from '../shell/Avatar';
import { confirmDialog } from '../shell/dialogs';
import { roleChips } from './memberRoleIds';
import type { OwnTabProps } from './ownTabProps';

function RoleChip({ role }: { role: Role }) {
  return (
    <span
      className="ss-chip"
      style={{ background: `${role.color}33`, color: role.color, borderColor: `${role.color}55` }}
    >
      {role.name}
    </span>
  );
}

export function MembersTab({ store, server, users }: OwnTabProps) {
  const roles = useStore(store, (state) => state.roles);
  const memberRoleIds = useStore(store, (state) => state.memberRoleIds);
  const selectedMemberId = useStore(store, (state) => state.selectedMemberId);
  const actions = store.getState();
  const selected = users.find((user) => user.id === selectedMemberId);

  const kick = async (user: User) => {
    const confirmed = await confirmDialog('Mitglied wirklich kicken?', {
      title: 'Mitglied kicken',
      danger: true,
      confirmLabel: 'Kicken',
    });
    if (confirmed) await actions.kick(user.id);
  };
  const ban = async (user: User) => {
    const confirmed = await confirmDialog('Mitglied wirklich bannen?', {
      title: 'Mitglied bannen',
      danger: true,
      confirmLabel: 'Bannen',
    });
    if (confirmed) await actions.ban(user.id);
  };

  return (
    <div className="ss-split">
      <div className="ss-list-pane ss-wide">
        <h2>Mitglieder — {users.length}</h2>
        <div className="ss-member-list">
          {users.map((user) => (
            <div
              key={user.id}
              role="button"
              tabIndex={0}
              data-testid={`member-${user.id}`}
              className={`ss-member-row${user.id === selectedMemberId ? ' selected' : ''}`}
              onClick={() => void actions.selectMember(user.id)}
              onKeyDown={(event) => event.key === 'Enter' && void actions.selectMember(user.id)}
            >
              <Avatar src={user.avatar} name={user.username} size={32} />
              <div className="ss-member-main">
                <span className="ss-member-name">{user.username}</span>
                <span className="ss-chips" data-testid={`chips-${user.id}`}>
                  {roleChips(roles, memberRoleIds[user.id]).map((role) => (
                    <RoleChip key={role.id} role={role} />
                  ))}
                </span>
              </div>
              {user.id === server.owner_id ? (
                <span className="ss-owner">👑 Owner</span>
              ) : (
                <span className="ss-member-actions">
                  <button
                    type="button"
                    className="button-secondary ss-small-button"
                    onClick={(event) => {
                      event.stopPropagation();
                      void kick(user);
                    }}
                  >
                    Kick
                  </button>
                  <button
                    type="button"
                    className="button-danger ss-small-button"
                    onClick={(event) => {
                      event.stopPropagation();
                      void ban(user);
                    }}
                  >
                    Ban
                  </button>
                </span>
              )}
            </div>
          ))}
        </div>
      </div>
      {selected ? (
        <div className="ss-detail-pane ss-narrow" data-testid="member-roles">
          <h3>Rollen von @{selected.username}</h3>
          {roles
            .filter((role) => !isEveryoneRole(role))
            .map((role) => {
              const held = memberRoleIds[selected.id]?.includes(role.id) ?? false;
              return (
                <button
                  key={role.id}
                  type="button"
                  role="checkbox"
                  aria-checked={held}
                  className={`ss-member-role${held ? ' held' : ''}`}
                  onClick={() => void actions.toggleMemberRole(selected.id, role.id)}
                >
                  <span className="ss-role-dot" style={{ background: role.color }} />
                  <span className="ss-role-name">{role.name}</span>
                  <span className="ss-check" aria-hidden>
                    {held ? '✓' : ''}
                  </span>
                </button>
              );
            })}
        </div>
      ) : null}
    </div>
  );
}
