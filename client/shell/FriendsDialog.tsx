// "👋 Freunde": sending friend requests, answering and withdrawing pending ones, and the friends with
// their presence. Every change reloads the list from the backend. Loaded with its first opening.
import { useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { errorText } from '../core/errorText';
import { useGatewayStore } from '../core/gatewayStore';
import type { Id } from '../core/records';
import { DialogFrame } from './DialogFrame';
import * as friendRequests from './friendRequests';
import type { Friendship } from './friendRequests';
import { PRESENCE } from './presence';
import type { ShellStore } from './shellStore';
import './friends.css';

/** How long the answer to a friend request stays on screen. */
export const REQUEST_STATUS_MS = 3000;

interface RequestStatus {
  kind: 'success' | 'error';
  text: string;
}

/** The input for a friend request and the answer's status line. */
function AddFriend({ onSent }: { onSent: () => void }) {
  const [username, setUsername] = useState('');
  const [status, setStatus] = useState<RequestStatus | null>(null);
  const clearTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(clearTimer.current), []);

  function show(next: RequestStatus) {
    setStatus(next);
    clearTimeout(clearTimer.current);
    clearTimer.current = setTimeout(() => setStatus(null), REQUEST_STATUS_MS);
  }

  async function send() {
    if (username.trim() === '') return;
    try {
      await friendRequests.requestFriend(username);
    } catch (error) {
      show({ kind: 'error', text: errorText(error, 'Fehler') });
      return;
    }
    show({ kind: 'success', text: 'Anfrage gesendet!' });
    setUsername('');
    onSent();
  }

  return (
    <section className="friends-section" aria-label="Freund hinzufügen">
      <h4 className="friends-heading">Freund hinzufügen</h4>
      <div className="friends-add-row">
        <input
          className="dialog-input"
          placeholder="Username"
          aria-label="Username"
          value={username}
          onChange={(event) => setUsername(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void send();
          }}
        />
        <button type="button" className="button-primary" onClick={() => void send()}>
          Anfragen
        </button>
      </div>
      {status ? (
        <p className={`friends-status friends-status-${status.kind}`} role="status">
          {status.text}
        </p>
      ) : null}
    </section>
  );
}

function PendingSection({
  friends,
  applyChange,
}: {
  friends: readonly Friendship[];
  applyChange: (change: Promise<void>) => void;
}) {
  const pending = friends.filter((friend) => friend.status === 'pending');
  if (pending.length === 0) return null;
  const incoming = pending.filter((friend) => !friend.is_sender);
  const outgoing = pending.filter((friend) => friend.is_sender);
  return (
    <section className="friends-section" aria-label="Ausstehend">
      <h4 className="friends-heading">Ausstehend</h4>
      <ul className="friends-list">
        {incoming.map((friend) => (
          <li key={friend.id} className="friend-entry">
            <span className="friend-name">{friend.username}</span>
            <span className="friend-note">möchte befreundet sein</span>
            <button
              type="button"
              className="button-primary friend-action"
              onClick={() => applyChange(friendRequests.acceptFriend(friend.id))}
            >
              ✓ Annehmen
            </button>
            <button
              type="button"
              className="button-secondary friend-action"
              aria-label={`Anfrage von ${friend.username} ablehnen`}
              onClick={() => applyChange(friendRequests.removeFriend(friend.id))}
            >
              ✕
            </button>
          </li>
        ))}
        {outgoing.map((friend) => (
          <li key={friend.id} className="friend-entry">
            <span className="friend-name">{friend.username}</span>
            <span className="friend-note">(ausstehend)</span>
            <button
              type="button"
              className="button-secondary friend-action"
              onClick={() => applyChange(friendRequests.removeFriend(friend.id))}
            >
              Zurückziehen
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

function FriendEntry({
  friend,
  online,
  onMessage,
  onRemove,
}: {
  friend: Friendship;
  online: boolean;
  onMessage: () => void;
  onRemove: () => void;
}) {
  return (
    <li className="friend-entry">
      <span className="avatar-with-dot">
        <span className="avatar avatar-fallback friend-initial" aria-hidden>
          {friend.username.charAt(0).toUpperCase()}
        </span>
        <span
          className="status-dot"
          data-testid="presence-dot"
          style={{ background: online ? PRESENCE.online.colour : PRESENCE.offline.colour }}
        />
      </span>
      <span className="friend-text">
        <span className="friend-name">{friend.username}</span>
        <span className="friend-note">{online ? 'Online' : 'Offline'}</span>
      </span>
      <button
        type="button"
        className="icon-button friend-action"
        title="Nachricht senden"
        aria-label={`Nachricht an ${friend.username}`}
        onClick={onMessage}
      >
        💬
      </button>
      <button type="button" className="button-secondary friend-action" onClick={onRemove}>
        Entfernen
      </button>
    </li>
  );
}

export function FriendsDialog({ shell: store }: { shell: ShellStore }) {
  const friends = useStore(store, (state) => state.friends);
  const onlineUsers = useGatewayStore((state) => state.onlineUsers);
  const shell = () => store.getState();
  const accepted = friends.filter((friend) => friend.status === 'accepted');

  /** Applies a change, then loads the list again; a failed change shows nothing. */
  function applyChange(change: Promise<void>) {
    change.then(
      () => void shell().reloadFriends(),
      () => undefined,
    );
  }
  const isOnline = (id: Id) => onlineUsers.has(id);

  return (
    <DialogFrame label="Freunde" className="friends-dialog" onClose={() => shell().closeFriends()}>
      <div className="friends-header">
        <h3 className="dialog-title">👋 Freunde</h3>
        <button type="button" className="icon-button" aria-label="Schließen" onClick={() => shell().closeFriends()}>
          ✕
        </button>
      </div>
      <AddFriend onSent={() => void shell().reloadFriends()} />
      <PendingSection friends={friends} applyChange={applyChange} />
      <section className="friends-section" aria-label="Alle Freunde">
        <h4 className="friends-heading">Alle Freunde — {accepted.length}</h4>
        {accepted.length === 0 ? (
          <p className="friends-empty">Noch keine Freunde. Füge jemanden hinzu!</p>
        ) : (
          <ul className="friends-list">
            {accepted.map((friend) => (
              <FriendEntry
                key={friend.id}
                friend={friend}
                online={isOnline(friend.other_id)}
                onMessage={() =>
                  shell().openFriendConversation({
                    id: friend.other_id,
                    username: friend.username,
                    avatar: friend.avatar ?? null,
                  })
                }
                onRemove={() => applyChange(friendRequests.removeFriend(friend.id))}
              />
            ))}
          </ul>
        )}
      </section>
    </DialogFrame>
  );
}
