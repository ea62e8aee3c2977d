// Reaction roles: the active bindings of emoji and role to a message, and two ways to add them, to an
// existing message or with a new one. A member who reacts gets the role; removing the reaction takes it.
import { useCallback, useEffect, useState } from 'react';
import type { Channel, Id, Role } from '../core/records';
import { NEW_ROLE_COLOR } from '../core/roles';
import { confirmDialog } from '../shell/dialogs';
import { listServerChannels } from './channelRequests';
import { deleteReactionRole, fetchReactionRoles, type ReactionRole } from './integrationRequests';
import './integrationTabs.css';
import { ReactionRoleAttachForm } from './ReactionRoleAttachForm';
import { ReactionRolePostForm } from './ReactionRolePostForm';

type Mode = 'attach' | 'post';

const MODES: readonly { mode: Mode; label: string }[] = [
  { mode: 'attach', label: 'An bestehende Nachricht anhängen' },
  { mode: 'post', label: 'Neue Nachricht posten' },
];

function ReactionRoleRow({ entry, onDelete }: { entry: ReactionRole; onDelete: () => void }) {
  const colour = entry.role_color || NEW_ROLE_COLOR;
  return (
    <li className="it-card it-row" data-testid={`reaction-role-${entry.id}`}>
      <span className="it-emoji">{entry.emoji}</span>
      <span className="ss-muted">in #{entry.channel_name}</span>
      <span aria-hidden>→</span>
      <span className="ss-role-dot" style={{ background: colour }} />
      <span style={{ color: colour }}>{entry.role_name}</span>
      <button type="button" className="button-danger ss-small-button it-end" onClick={onDelete}>
        Löschen
      </button>
    </li>
  );
}

export function ReactionRolesTab({ serverId, roles }: { serverId: Id; roles: readonly Role[] }) {
  const [entries, setEntries] = useState<ReactionRole[]>([]);
  const [channels, setChannels] = useState<Channel[]>([]);
  const [mode, setMode] = useState<Mode>('attach');

  const reload = useCallback(() => {
    fetchReactionRoles(serverId).then(
      (loaded) => Array.isArray(loaded) && setEntries(loaded),
      () => undefined,
    );
  }, [serverId]);

  useEffect(() => {
    let current = true;
    reload();
    listServerChannels(serverId).then(
      ({ channels: loaded }) => current && setChannels(loaded.filter((channel) => channel.type !== 'voice')),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [serverId, reload]);

  const remove = async (entry: ReactionRole) => {
    const confirmed = await confirmDialog('Diese Reaktionsrolle löschen?', {
      title: 'Reaktionsrolle löschen',
      danger: true,
      confirmLabel: 'Löschen',
    });
    if (!confirmed) return;
    try {
      await deleteReactionRole(serverId, entry.id);
      reload();
    } catch {
      // The binding stays, and so does its entry.
    }
  };

  return (
    <div className="ss-page">
      <div className="ss-section">
        <h2>🎭 Reaktionsrollen</h2>
        <p className="ss-muted">
          User können auf eine Nachricht reagieren, um automatisch eine Rolle zu erhalten (oder sie durch Entfernen der
          Reaktion wieder zu verlieren).
        </p>
      </div>
      <section className="ss-section">
        <h3>Aktive Reaktionsrollen</h3>
        {entries.length === 0 ? (
          <p className="ss-muted">Noch keine Reaktionsrollen eingerichtet.</p>
        ) : (
          <ul className="it-list">
            {entries.map((entry) => (
              <ReactionRoleRow key={entry.id} entry={entry} onDelete={() => void remove(entry)} />
            ))}
          </ul>
        )}
      </section>
      <section className="ss-section it-card">
        <div className="ss-choice-row">
          {MODES.map((choice) => (
            <button
              key={choice.mode}
              type="button"
              className={`ss-choice${mode === choice.mode ? ' active' : ''}`}
              aria-pressed={mode === choice.mode}
              onClick={() => setMode(choice.mode)}
            >
              {choice.label}
            </button>
          ))}
        </div>
        <ReactionRoleAttachForm
          serverId={serverId}
          channels={channels}
          roles={roles}
          hidden={mode !== 'attach'}
          onAdded={reload}
        />
        <ReactionRolePostForm
          serverId={serverId}
          channels={channels}
          roles={roles}
          hidden={mode !== 'post'}
          onPosted={reload}
        />
      </section>
    </div>
  );
}
