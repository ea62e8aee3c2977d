// "Neue Nachricht": picks the person a conversation is started with, from the friends and all users.
// Loaded with its first opening.
import { useState } from 'react';
import { useStore } from 'zustand';
import { useGatewayStore } from '../core/gatewayStore';
import { useSessionStore } from '../core/sessionStore';
import { Avatar } from './Avatar';
import { conversationCandidates, nameMatches, partnerColour } from './conversationCandidates';
import { DialogFrame } from './DialogFrame';
import type { ShellStore } from './shellStore';
import './conversations.css';

export function NewConversationDialog({ shell: store }: { shell: ShellStore }) {
  const friends = useStore(store, (state) => state.friends);
  const users = useStore(store, (state) => state.users);
  const ownId = useSessionStore((state) => state.user?.id ?? null);
  const onlineUsers = useGatewayStore((state) => state.onlineUsers);
  const [query, setQuery] = useState('');
  const shell = () => store.getState();
  const shown = conversationCandidates(friends, users, ownId).filter((candidate) =>
    nameMatches(candidate.username, query),
  );

  return (
    <DialogFrame
      label="Neue Nachricht"
      className="new-conversation-dialog"
      onClose={() => shell().closeNewConversation()}
    >
      <h3 className="dialog-title">Neue Nachricht</h3>
      <input
        className="dialog-input"
        placeholder="Nutzer suchen..."
        aria-label="Nutzer suchen..."
        autoFocus
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      {shown.length === 0 ? (
        <p className="dialog-empty">Keine Nutzer gefunden</p>
      ) : (
        <ul className="dm-entries new-conversation-list" aria-label="Nutzer">
          {shown.map((candidate) => {
            const colour = partnerColour(candidate.id, onlineUsers);
            return (
              <li key={candidate.id} className="dm-entry">
                <button
                  type="button"
                  className="dm-entry-main"
                  onClick={() => {
                    setQuery('');
                    shell().closeNewConversation();
                    shell().selectDm(candidate);
                  }}
                >
                  <span className="avatar-with-dot">
                    <Avatar src={candidate.avatar} name={candidate.username} size={32} />
                    <span className="status-dot" data-testid="presence-dot" style={{ background: colour }} />
                  </span>
                  <span className="dm-entry-name">{candidate.username}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </DialogFrame>
  );
}
