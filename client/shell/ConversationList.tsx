// The sidebar in "dms" mode. On the left it lists the recent conversations with their previews; on the
// right it lists all users to write to. Loaded with the first switch to the conversations.
import { useState } from 'react';
import { useStore } from 'zustand';
import { useGatewayStore } from '../core/gatewayStore';
import type { DmPartner, Id, RecentDm, User } from '../core/records';
import { useSessionStore } from '../core/sessionStore';
import { useUnreadStore } from '../core/unreadStore';
import { Avatar } from './Avatar';
import { customStatusLine, nameMatches, partnerColour, previewLine } from './conversationCandidates';
import type { ShellStore } from './shellStore';
import './conversations.css';

interface ListProps {
  shell: ShellStore;
}

function usePartnerColour(): (id: Id) => string {
  const onlineUsers = useGatewayStore((state) => state.onlineUsers);
  return (id) => partnerColour(id, onlineUsers);
}

function AvatarWithDot({ partner, colour }: { partner: Pick<DmPartner, 'username' | 'avatar'>; colour: string }) {
  return (
    <span className="avatar-with-dot">
      <Avatar src={partner.avatar} name={partner.username} size={32} />
      <span className="status-dot" data-testid="presence-dot" style={{ background: colour }} />
    </span>
  );
}

function UnreadBadge({ count }: { count: number }) {
  return count > 0 ? (
    <span className="tab-badge dm-badge" aria-label={`${count} ungelesen`}>
      {count}
    </span>
  ) : null;
}

function RecentEntry({
  entry,
  active,
  unread,
  colour,
  ownId,
  onOpen,
  onOpenProfile,
}: {
  entry: RecentDm;
  active: boolean;
  unread: number;
  colour: string;
  ownId: Id | null;
  onOpen: () => void;
  onOpenProfile: () => void;
}) {
  return (
    <li className={`dm-entry${active ? ' active' : ''}`} aria-current={active ? 'true' : undefined}>
      <button
        type="button"
        className="dm-entry-avatar"
        aria-label={`Profil von ${entry.username}`}
        onClick={onOpenProfile}
      >
        <AvatarWithDot partner={entry} colour={colour} />
      </button>
      <button type="button" className="dm-entry-main" onClick={onOpen}>
        <span className={`dm-entry-name${unread > 0 ? ' unread' : ''}`}>{entry.username}</span>
        <span className="dm-entry-line">{previewLine(entry, ownId)}</span>
      </button>
      <UnreadBadge count={unread} />
    </li>
  );
}

/** The sidebar on the left: the recent conversations, filtered by name. */
function RecentConversations({ shell: store }: ListProps) {
  const recentDms = useStore(store, (state) => state.recentDms);
  const selectedId = useStore(store, (state) => state.selectedDm?.id ?? null);
  const ownId = useSessionStore((state) => state.user?.id ?? null);
  const unreadDms = useUnreadStore((state) => state.unreadDms);
  const colourOf = usePartnerColour();
  const [filter, setFilter] = useState('');
  const shell = () => store.getState();
  const shown = recentDms.filter((entry) => nameMatches(entry.username, filter));

  return (
    <div className="dm-list">
      <div className="sidebar-title">
        <span className="sidebar-server-name">Direktnachrichten</span>
        <button
          type="button"
          className="icon-button"
          title="Neue Nachricht"
          aria-label="Neue Nachricht"
          onClick={() => shell().openNewConversation()}
        >
          ✏️
        </button>
      </div>
      <input
        className="dm-filter"
        placeholder="Konversation finden..."
        aria-label="Konversation finden..."
        value={filter}
        onChange={(event) => setFilter(event.target.value)}
      />
      {recentDms.length === 0 && filter === '' ? (
        <div className="dm-empty">
          <p>Noch keine Nachrichten.</p>
          <button type="button" className="button-primary" onClick={() => shell().openNewConversation()}>
            Nachricht senden
          </button>
        </div>
      ) : (
        <ul className="dm-entries" aria-label="Konversationen">
          {shown.map((entry) => (
            <RecentEntry
              key={entry.other_id}
              entry={entry}
              active={entry.other_id === selectedId}
              unread={unreadDms.get(entry.other_id) ?? 0}
              colour={colourOf(entry.other_id)}
              ownId={ownId}
              onOpen={() =>
                shell().selectDm({ id: entry.other_id, username: entry.username, avatar: entry.avatar ?? null })
              }
              onOpenProfile={() => shell().openProfile(entry.other_id)}
            />
          ))}
        </ul>
      )}
    </div>
  );
}

/** The newer of the record's and the online entry's custom status. */
function liveStatus(user: User, live: User | undefined): Pick<User, 'custom_status' | 'custom_status_emoji'> {
  return {
    custom_status: live?.custom_status !== undefined ? live.custom_status : user.custom_status,
    custom_status_emoji: live?.custom_status_emoji !== undefined ? live.custom_status_emoji : user.custom_status_emoji,
  };
}

/** The sidebar on the right: everyone to write to, narrowed by the user search. */
function UserConversations({ shell: store }: ListProps) {
  const users = useStore(store, (state) => state.users);
  const selectedId = useStore(store, (state) => state.selectedDm?.id ?? null);
  const ownId = useSessionStore((state) => state.user?.id ?? null);
  const unreadDms = useUnreadStore((state) => state.unreadDms);
  const onlineUsers = useGatewayStore((state) => state.onlineUsers);
  const colourOf = usePartnerColour();
  const [search, setSearch] = useState('');
  const shell = () => store.getState();

  return (
    <div className="dm-list">
      <div className="sidebar-title">
        <span className="sidebar-server-name">Direktnachrichten</span>
      </div>
      <input
        className="dm-filter"
        placeholder="Nutzer suchen..."
        aria-label="Nutzer suchen..."
        value={search}
        onChange={(event) => {
          setSearch(event.target.value);
          shell().filterUsers(event.target.value);
        }}
      />
      <ul className="dm-entries" aria-label="Nutzer">
        {users
          .filter((user) => user.id !== ownId)
          .map((user) => {
            const active = user.id === selectedId;
            const status = customStatusLine(liveStatus(user, onlineUsers.get(user.id)));
            return (
              <li
                key={user.id}
                className={`dm-entry${active ? ' active' : ''}`}
                aria-current={active ? 'true' : undefined}
              >
                <button
                  type="button"
                  className="dm-entry-main"
                  onClick={() =>
                    shell().selectDm({ id: user.id, username: user.username, avatar: user.avatar ?? null })
                  }
                >
                  <AvatarWithDot partner={user} colour={colourOf(user.id)} />
                  <span className="dm-entry-text">
                    <span className="dm-entry-name">{user.username}</span>
                    {status ? <span className="dm-entry-line">{status}</span> : null}
                  </span>
                </button>
                <UnreadBadge count={unreadDms.get(user.id) ?? 0} />
              </li>
            );
          })}
      </ul>
    </div>
  );
}

/** The conversation list of the sidebar on `side`. */
export function ConversationList({ shell, side }: ListProps & { side: 'left' | 'right' }) {
  return side === 'left' ? <RecentConversations shell={shell} /> : <UserConversations shell={shell} />;
}
