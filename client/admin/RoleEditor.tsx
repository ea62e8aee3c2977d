// The editor of one role. It changes a copy; only "Speichern" sends it.
import { useState } from 'react';
import { useStore } from 'zustand';
import { hasPermissionBit, ROLE_EDITOR_PERMISSIONS, togglePermissionBit } from '../core/permissions';
import type { Role } from '../core/records';
import { isEveryoneRole } from '../core/roles';
import { confirmDialog } from '../shell/dialogs';
import { EmojiPicker } from '../shell/EmojiPicker';
import type { ServerSettingsStore } from './serverSettingsStore';

export const ROLE_SWATCHES = [
  '#99aab5',
  '#8b5cf6',
  '#3b82f6',
  '#10b981',
  '#f59e0b',
  '#ef4444',
  '#ec4899',
  '#f97316',
] as const;

interface RoleEditorProps {
  store: ServerSettingsStore;
  /** The copy being edited. */
  role: Role;
}

interface ToggleRowProps {
  title: string;
  text: string;
  on: boolean;
  onToggle: () => void;
}

function ToggleRow({ title, text, on, onToggle }: ToggleRowProps) {
  return (
    <div className="ss-toggle-row">
      <div>
        <div className="ss-toggle-title">{title}</div>
        <div className="ss-muted ss-small">{text}</div>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={on}
        aria-label={title}
        className={`ss-toggle${on ? ' on' : ''}`}
        onClick={onToggle}
      >
        {on ? 'AN' : 'AUS'}
      </button>
    </div>
  );
}

export function RoleEditor({ store, role }: RoleEditorProps) {
  const [pickerOpen, setPickerOpen] = useState(false);
  // Judged by the stored name, so typing "everyone" into the copy does not lock the field.
  const stored = useStore(store, (state) => state.roles.find((entry) => entry.id === role.id));
  const everyone = isEveryoneRole(stored ?? role);
  const actions = store.getState();
  const bits = role.permissions ?? 0;

  const remove = async () => {
    const confirmed = await confirmDialog('Rolle wirklich löschen?', {
      title: 'Rolle löschen',
      danger: true,
      confirmLabel: 'Löschen',
    });
    if (confirmed) await actions.deleteRole(role.id);
  };

  return (
    <div className="ss-role-editor" data-testid="role-editor">
      <div className="ss-list-header">
        <h2>Rolle bearbeiten</h2>
        {everyone ? null : (
          <button type="button" className="button-danger ss-small-button" onClick={() => void remove()}>
            Löschen
          </button>
        )}
      </div>

      <label className="ss-field">
        <span>Name</span>
        <input
          className="ss-input"
          value={role.name}
          disabled={everyone}
          onChange={(event) => actions.editRole({ name: event.target.value })}
        />
      </label>

      <div className="ss-field">
        <span>Icon</span>
        <div className="ss-icon-choice">
          <button
            type="button"
            className="ss-role-icon-button"
            aria-label="Icon wählen"
            onClick={() => setPickerOpen(!pickerOpen)}
          >
            {role.icon || '➕'}
          </button>
          {role.icon ? (
            <button
              type="button"
              className="button-secondary ss-small-button"
              onClick={() => actions.editRole({ icon: null })}
            >
              Entfernen
            </button>
          ) : null}
          {pickerOpen ? (
            <EmojiPicker
              onPick={(emoji) => {
                actions.editRole({ icon: emoji });
                setPickerOpen(false);
              }}
              onClose={() => setPickerOpen(false)}
            />
          ) : null}
        </div>
      </div>

      <div className="ss-field">
        <span>Farbe</span>
        <div className="ss-colour-row">
          <input
            type="color"
            aria-label="Farbe"
            value={role.color}
            onChange={(event) => actions.editRole({ color: event.target.value })}
          />
          <code className="ss-colour-text">{role.color}</code>
          {ROLE_SWATCHES.map((colour) => (
            <button
              key={colour}
              type="button"
              aria-label={colour}
              aria-pressed={role.color === colour}
              className={`ss-swatch${role.color === colour ? ' active' : ''}`}
              style={{ background: colour }}
              onClick={() => actions.editRole({ color: colour })}
            />
          ))}
        </div>
      </div>

      <div className="ss-field">
        <span>Optionen</span>
        <ToggleRow
          title="Mitglieder separat anzeigen"
          text="Eigene Gruppe in der Mitgliederliste für diese Rolle"
          on={Boolean(role.hoist)}
          onToggle={() => actions.editRole({ hoist: !role.hoist })}
        />
        <ToggleRow
          title="Erwähnbar"
          text={`Diese Rolle kann mit @${role.name} erwähnt werden`}
          on={Boolean(role.mentionable)}
          onToggle={() => actions.editRole({ mentionable: !role.mentionable })}
        />
      </div>

      <div className="ss-field">
        <span>Berechtigungen</span>
        <div className="ss-permissions">
          {ROLE_EDITOR_PERMISSIONS.map((permission) => {
            const held = hasPermissionBit(bits, permission.bit);
            return (
              <button
                key={permission.bit}
                type="button"
                role="checkbox"
                aria-checked={held}
                data-testid={`permission-${permission.bit}`}
                className={`ss-permission${held ? ' held' : ''}`}
                onClick={() => actions.editRole({ permissions: togglePermissionBit(bits, permission.bit) })}
              >
                <span className="ss-permission-text">
                  <span className="ss-permission-label">{permission.label}</span>
                  <span className="ss-muted ss-small">{permission.description}</span>
                </span>
                <span className="ss-check" aria-hidden>
                  {held ? '✓' : ''}
                </span>
              </button>
            );
          })}
        </div>
      </div>

      <div className="ss-save-row">
        <button type="button" className="button-primary" onClick={() => void actions.saveRole()}>
          Speichern
        </button>
        <button type="button" className="button-secondary" onClick={() => actions.cancelEdit()}>
          Abbrechen
        </button>
      </div>
    </div>
  );
}
