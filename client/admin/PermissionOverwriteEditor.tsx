// Sets, for one channel and one role, each permission bit to granted, neutral or withheld. Fixed to one
// channel inside the channel dialogs; with the channel chosen in the editor itself in the server settings.
import { useEffect, useState } from 'react';
import { useStore } from 'zustand';
import { OVERWRITE_EDITOR_PERMISSIONS } from '../core/permissions';
import type { Channel, Id, Role } from '../core/records';
import { channelMark } from './channelMark';
import { createOverwriteEditorStore, firstEditedRole } from './overwriteEditorStore';
import { overwriteStateOf, type OverwriteState } from './overwriteState';
import './channelDialogs.css';

export interface PermissionOverwriteEditorProps {
  serverId: Id;
  /** Every role of the server, the everyone role included. */
  roles: Role[];
  /** The one channel to edit; without it the editor lists the server's channels. */
  channel?: Channel;
}

const STATE_BUTTONS: readonly { state: OverwriteState; text: string }[] = [
  { state: 'allow', text: '✓' },
  { state: 'neutral', text: '–' },
  { state: 'deny', text: '✕' },
];

export function PermissionOverwriteEditor({ serverId, roles, channel }: PermissionOverwriteEditorProps) {
  const [store] = useState(() => createOverwriteEditorStore(serverId));
  const channels = useStore(store, (state) => state.channels);
  const channelId = useStore(store, (state) => state.channelId);
  const roleId = useStore(store, (state) => state.roleId);
  const overwrites = useStore(store, (state) => state.overwrites);
  const load = useStore(store, (state) => state.load);
  const saving = useStore(store, (state) => state.saving);
  const fixedId = channel?.id;

  useEffect(() => {
    if (fixedId === undefined) void store.getState().loadChannels();
    else void store.getState().selectChannel(fixedId);
  }, [store, fixedId]);

  // Fixed to a channel, the editor opens on a role as soon as the roles are known.
  const startRoleId = fixedId === undefined ? undefined : firstEditedRole(roles)?.id;
  useEffect(() => {
    if (startRoleId !== undefined && store.getState().roleId === null) store.getState().selectRole(startRoleId);
  }, [store, startRoleId]);

  const selectedChannel = channel ?? channels.find((entry) => entry.id === channelId);
  const selectedRole = roles.find((role) => role.id === roleId);
  const entry = roleId === null ? undefined : overwrites[roleId];
  const editable = load === 'loaded';

  return (
    <div className={`overwrite-editor${channel ? ' fixed' : ''}`} data-testid="overwrite-editor">
      {channel ? null : <h3 className="overwrite-editor-title">Kanal-Berechtigungen</h3>}
      <div className="overwrite-editor-columns">
        {channel ? null : (
          <section className="overwrite-column" aria-label="Kanäle">
            <h4 className="overwrite-column-name">Kanäle</h4>
            {channels.map((entry) => (
              <button
                key={entry.id}
                type="button"
                className={`overwrite-choice${entry.id === channelId ? ' active' : ''}`}
                aria-pressed={entry.id === channelId}
                onClick={() => void store.getState().selectChannel(entry.id)}
              >
                {`${channelMark(entry)} ${entry.name}`}
              </button>
            ))}
          </section>
        )}
        <section className="overwrite-column" aria-label="Rollen">
          <h4 className="overwrite-column-name">Rollen</h4>
          {roles.map((role) => (
            <button
              key={role.id}
              type="button"
              className={`overwrite-choice${role.id === roleId ? ' active' : ''}`}
              aria-pressed={role.id === roleId}
              onClick={() => store.getState().selectRole(role.id)}
            >
              <span className="overwrite-role-dot" style={{ background: role.color }} aria-hidden="true" />
              {role.name}
            </button>
          ))}
        </section>
        {selectedChannel && selectedRole ? (
          <section className="overwrite-bits" aria-label="Berechtigungen">
            <h4 className="overwrite-bits-title">{`#${selectedChannel.name} → ${selectedRole.name}`}</h4>
            {load === 'failed' ? (
              <p className="overwrite-load-failed" role="alert">
                Die Berechtigungen dieses Kanals konnten nicht geladen werden.
              </p>
            ) : null}
            {OVERWRITE_EDITOR_PERMISSIONS.map(({ bit, label }) => {
              const current = overwriteStateOf(entry, bit);
              return (
                <div key={bit} className="overwrite-row" role="group" aria-label={label}>
                  <span className="overwrite-row-label">{label}</span>
                  <span className="overwrite-row-buttons">
                    {STATE_BUTTONS.map(({ state, text }) => {
                      // Until the channel's overwrites are known, no state is claimed for a bit.
                      const pressed = editable && state === current;
                      return (
                        <button
                          key={state}
                          type="button"
                          className={`overwrite-state ${state}${pressed ? ' active' : ''}`}
                          aria-pressed={pressed}
                          disabled={!editable}
                          onClick={() => store.getState().setBitState(bit, state)}
                        >
                          {text}
                        </button>
                      );
                    })}
                  </span>
                </div>
              );
            })}
            {load === 'failed' ? null : (
              <div className="overwrite-save">
                <button
                  type="button"
                  className="button-primary"
                  disabled={!editable || saving}
                  onClick={() => void store.getState().save()}
                >
                  {saving ? 'Speichern...' : 'Berechtigungen speichern'}
                </button>
              </div>
            )}
          </section>
        ) : null}
      </div>
    </div>
  );
}
