// The roles tab: the role list, ordered by drag and drop, beside the editor of the clicked role.
import type { DragEvent } from 'react';
import { useStore } from 'zustand';
import type { Role } from '../core/records';
import type { OwnTabProps } from './ownTabProps';
import { RoleEditor } from './RoleEditor';
import { everyoneRoles, orderedRoles } from './roleList';
import type { ServerSettingsStore } from './serverSettingsStore';

interface RoleRowProps {
  store: ServerSettingsStore;
  role: Role;
  selected: boolean;
}

function RoleRow({ store, role, selected }: RoleRowProps) {
  const dragged = useStore(store, (state) => state.draggedRoleId === role.id);
  const marked = useStore(store, (state) => state.dragOverRoleId === role.id);
  const actions = store.getState();

  return (
    <div
      role="button"
      tabIndex={0}
      draggable
      data-testid={`role-row-${role.id}`}
      className={`ss-role-row${selected ? ' selected' : ''}${marked ? ' drag-over' : ''}`}
      style={dragged ? { opacity: 0.4 } : undefined}
      onClick={() => actions.selectRole(role)}
      onKeyDown={(event) => event.key === 'Enter' && actions.selectRole(role)}
      onDragStart={(event: DragEvent) => {
        // Some browsers start no drag without data.
        event.dataTransfer?.setData('text/plain', role.id);
        actions.startDrag(role.id);
      }}
      onDragOver={(event: DragEvent) => {
        event.preventDefault();
        actions.dragOver(role.id);
      }}
      onDragLeave={() => actions.dragLeave(role.id)}
      onDrop={(event: DragEvent) => {
        event.preventDefault();
        void actions.dropOn(role.id);
      }}
      onDragEnd={() => actions.endDrag()}
    >
      <span className="ss-drag-handle" aria-hidden>
        ⠿
      </span>
      <span className="ss-role-dot" style={{ background: role.color }} />
      {role.icon ? <span className="ss-role-icon">{role.icon}</span> : null}
      <span className="ss-role-name">{role.name}</span>
    </div>
  );
}

export function RolesTab({ store }: OwnTabProps) {
  const roles = useStore(store, (state) => state.roles);
  const selectedRoleId = useStore(store, (state) => state.selectedRoleId);
  const editingRole = useStore(store, (state) => state.editingRole);
  const saved = useStore(store, (state) => state.saved);
  const actions = store.getState();

  return (
    <div className="ss-split">
      <div className="ss-list-pane">
        <div className="ss-list-header">
          <h2>Rollen</h2>
          <button type="button" className="button-primary ss-small-button" onClick={() => void actions.createRole()}>
            + Neu
          </button>
        </div>
        <p className="ss-hint">Ziehen zum Sortieren — oben = höchste Priorität</p>
        <div className="ss-role-list" data-testid="role-list">
          {orderedRoles(roles).map((role) => (
            <RoleRow key={role.id} store={store} role={role} selected={role.id === selectedRoleId} />
          ))}
          {everyoneRoles(roles).map((role) => (
            <div
              key={role.id}
              role="button"
              tabIndex={0}
              data-testid={`role-row-${role.id}`}
              className={`ss-role-row ss-everyone-row${role.id === selectedRoleId ? ' selected' : ''}`}
              onClick={() => actions.selectRole(role)}
              onKeyDown={(event) => event.key === 'Enter' && actions.selectRole(role)}
            >
              <span className="ss-role-dot" style={{ background: role.color }} />
              <span className="ss-role-name">@everyone</span>
            </div>
          ))}
        </div>
      </div>
      <div className="ss-detail-pane">
        {saved ? <p className="ss-saved">✓ Gespeichert!</p> : null}
        {editingRole ? (
          <RoleEditor key={editingRole.id} store={store} role={editingRole} />
        ) : (
          <p className="ss-muted">Wähle eine Rolle aus, um sie zu bearbeiten.</p>
        )}
      </div>
    </div>
  );
}
