import { useState } from 'react';
import type { Channel, Server, User } from '../core/records';
import { Avatar } from './Avatar';
import { useDialogFocus } from './useDialogFocus';
import { quickSwitcherResults, type SwitcherResult } from './quickSwitcherResults';
import './quickSwitcher.css';

interface QuickSwitcherProps {
  servers: readonly Server[];
  channels: readonly Channel[];
  users: readonly User[];
  onChoose: (result: SwitcherResult) => void;
  onClose: () => void;
}

const KIND_LABEL = { server: 'Server', channel: 'Kanal', user: 'Nutzer' } as const;

function keyOf(result: SwitcherResult): string {
  if (result.kind === 'server') return `s${result.server.id}`;
  if (result.kind === 'channel') return `c${result.channel.id}`;
  return `u${result.user.id}`;
}

export function QuickSwitcher({ servers, channels, users, onChoose, onClose }: QuickSwitcherProps) {
  const [query, setQuery] = useState('');
  const results = quickSwitcherResults(query, servers, channels, users);
  const box = useDialogFocus(onClose);

  return (
    <div className="overlay" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div ref={box} className="quick-switcher" role="dialog" aria-modal="true" aria-label="Schnellsuche" tabIndex={-1}>
        <div className="quick-switcher-input-row">
          <input
            autoFocus
            className="quick-switcher-input"
            placeholder="Server, Kanäle oder Nutzer suchen..."
            aria-label="Server, Kanäle oder Nutzer suchen"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
          <span className="quick-switcher-hint">ESC</span>
        </div>
        <div className="quick-switcher-results">
          {query.trim() === '' ? (
            <div className="quick-switcher-empty">Tippe um zu suchen...</div>
          ) : results.length === 0 ? (
            <div className="quick-switcher-empty">Keine Ergebnisse für &quot;{query}&quot;</div>
          ) : (
            results.map((result) => (
              <button
                key={keyOf(result)}
                type="button"
                className="quick-switcher-result"
                onClick={() => onChoose(result)}
              >
                <span className="quick-switcher-icon">
                  {result.kind === 'server' ? (
                    '🖥️'
                  ) : result.kind === 'channel' ? (
                    '#'
                  ) : (
                    <Avatar src={result.user.avatar} name={result.user.username} size={24} />
                  )}
                </span>
                <span className="quick-switcher-name">
                  {result.kind === 'server'
                    ? result.server.name
                    : result.kind === 'channel'
                      ? result.channel.name
                      : result.user.username}
                </span>
                <span className="quick-switcher-kind">{KIND_LABEL[result.kind]}</span>
              </button>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
