import { useEffect, useState } from 'react';
import { errorText } from '../core/errorText';
import { countText } from '../core/plural';
import type { Id } from '../core/records';
import { mediaUrl } from '../core/mediaUrl';
import { joinServer, publicServers, type PublicServer } from './serverRequests';
import { showToast } from './toasts';
import './discovery.css';
import { useDialogFocus } from './useDialogFocus';

interface DiscoveryViewProps {
  onClose: () => void;
  /** A server was joined: the shell reloads its server list. */
  onJoin: () => void;
}

/** The public servers, filterable by name, each joinable through its invite code. */
export function DiscoveryView({ onClose, onJoin }: DiscoveryViewProps) {
  const [servers, setServers] = useState<PublicServer[]>([]);
  const [filter, setFilter] = useState('');
  const [joining, setJoining] = useState<Id | null>(null);
  const box = useDialogFocus(onClose);

  useEffect(() => {
    let live = true;
    publicServers()
      .then((data) => {
        if (live && Array.isArray(data)) setServers(data);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  const needle = filter.toLowerCase();
  const shown = servers.filter((server) => server.name.toLowerCase().includes(needle));

  async function join(server: PublicServer) {
    setJoining(server.id);
    try {
      await joinServer(server.invite_code);
      onJoin();
      onClose();
    } catch (error) {
      showToast(errorText(error, 'Fehler beim Beitreten'), 'error');
    } finally {
      setJoining(null);
    }
  }

  return (
    <div
      ref={box}
      className="discovery-view"
      role="dialog"
      aria-modal="true"
      aria-label="Server entdecken"
      tabIndex={-1}
    >
      <header className="discovery-header">
        <button type="button" className="button-secondary" onClick={onClose}>
          ← Zurück
        </button>
        <h2>Server entdecken</h2>
        <input
          className="discovery-filter"
          placeholder="Server suchen..."
          aria-label="Server suchen"
          value={filter}
          onChange={(event) => setFilter(event.target.value)}
        />
      </header>
      {shown.length === 0 ? (
        <p className="discovery-empty">Keine öffentlichen Server gefunden</p>
      ) : (
        <div className="discovery-grid">
          {shown.map((server) => (
            <article key={server.id} className="discovery-card">
              {server.icon ? (
                <img className="discovery-icon" src={mediaUrl(server.icon)} alt="" />
              ) : (
                <span className="discovery-icon discovery-letter">{server.name.charAt(0).toUpperCase()}</span>
              )}
              <h3>{server.name}</h3>
              {server.description ? <p>{server.description}</p> : null}
              <div className="discovery-members">👥 {countText(server.members, 'Mitglied', 'Mitglieder')}</div>
              <button
                type="button"
                className="button-primary"
                disabled={joining === server.id}
                onClick={() => void join(server)}
              >
                {joining === server.id ? '...' : 'Beitreten'}
              </button>
            </article>
          ))}
        </div>
      )}
    </div>
  );
}
