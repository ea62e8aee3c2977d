// The bans tab: the server's bans, loaded each time the tab opens, each one to lift.
import { useEffect } from 'react';
import { useStore } from 'zustand';
import { Avatar } from '../shell/Avatar';
import type { OwnTabProps } from './ownTabProps';

export function BansTab({ store }: OwnTabProps) {
  const bans = useStore(store, (state) => state.bans);
  const actions = store.getState();

  useEffect(() => {
    void store.getState().loadBans();
  }, [store]);

  return (
    <div className="ss-page">
      <div className="ss-list-header">
        <h2>Gebannte Mitglieder</h2>
        <button type="button" className="button-secondary ss-small-button" onClick={() => void actions.loadBans()}>
          🔄 Aktualisieren
        </button>
      </div>
      {bans.length === 0 ? (
        <p className="ss-muted">Keine gebannten Mitglieder</p>
      ) : (
        <ul className="ss-ban-list">
          {bans.map((ban) => (
            <li key={ban.id} className="ss-ban" data-testid={`ban-${ban.id}`}>
              <Avatar name={ban.username} size={32} />
              <div className="ss-ban-main">
                <span className="ss-member-name">{ban.username}</span>
                {ban.reason ? <span className="ss-muted ss-small">Grund: {ban.reason}</span> : null}
              </div>
              <button
                type="button"
                className="button-secondary ss-small-button"
                onClick={() => void actions.unban(ban.user_id)}
              >
                Entbannen
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
