import type { MouseEvent } from 'react';
import type { Id, RecentDm, Server, User } from '../core/records';
import { Avatar } from './Avatar';
import { mediaUrl } from '../core/mediaUrl';
import { ownPresence, PRESENCE } from './presence';
import { badgeText, serverTabMarks } from './unreadBadges';

export interface TopBarProps {
  servers: readonly Server[];
  selectedServer: Server | null;
  sidebarMode: 'servers' | 'dms';
  recentDms: readonly RecentDm[];
  unreadDms: ReadonlyMap<Id, number>;
  unreadChannels: ReadonlyMap<Id, number>;
  mentionCounts: ReadonlyMap<Id, number>;
  serverChannelIds: ReadonlyMap<Id, readonly Id[]>;
  mutedServers: readonly Id[];
  user: User | null;
  /** A channel is open: the channel's own buttons show. */
  channelOpen: boolean;
  membersVisible: boolean;
  onShowDms: () => void;
  onOpenDm: (entry: RecentDm) => void;
  onSelectServer: (server: Server) => void;
  onServerContextMenu: (event: MouseEvent, server: Server) => void;
  onCreateServer: () => void;
  onOpenDiscovery: () => void;
  onOpenEvents: () => void;
  /** With a selected server the live message search opens in front of the quick switcher. */
  onOpenQuickSwitcher: () => void;
  onToggleBookmarks: () => void;
  onTogglePins: () => void;
  onOpenMessageSearch: () => void;
  onToggleUserPanel: () => void;
  onToggleMembers: () => void;
  onOpenFriends: () => void;
  onOpenSettings: () => void;
}

function serverIcon(server: Server) {
  if (server.icon) {
    const version = server.updated_at ? `?v=${encodeURIComponent(server.updated_at)}` : '';
    return <img className="server-icon" src={`${mediaUrl(server.icon)}${version}`} alt="" width={22} height={22} />;
  }
  return <span className="server-letter">{server.name.charAt(0).toUpperCase()}</span>;
}

export function TopBar(props: TopBarProps) {
  const { user, unreadDms } = props;
  const dmTotal = [...unreadDms.values()].reduce((sum, count) => sum + count, 0);
  const unreadRecent = props.recentDms.filter((entry) => (unreadDms.get(entry.other_id) ?? 0) > 0);
  const firstUnread = unreadRecent[0];
  const status = ownPresence(user?.status);

  return (
    <header className="topbar">
      <h1 className="topbar-logo">KESTRUN</h1>
      <nav className="server-tabs" aria-label="Server">
        <button
          type="button"
          className={`server-tab${props.sidebarMode === 'dms' ? ' selected' : ''}`}
          title="Direktnachrichten"
          aria-label={dmTotal > 0 ? `Direktnachrichten, ${dmTotal} ungelesen` : 'Direktnachrichten'}
          onClick={props.onShowDms}
        >
          {dmTotal > 0 && firstUnread ? (
            <Avatar src={firstUnread.avatar} name={firstUnread.username} size={28} />
          ) : (
            '💬'
          )}
          {dmTotal > 0 ? <span className="tab-badge">{badgeText(dmTotal)}</span> : null}
        </button>
        {unreadRecent.map((entry) => (
          <button
            key={entry.other_id}
            type="button"
            className="server-tab dm-unread-tab"
            title={entry.username}
            aria-label={`${entry.username}, ${unreadDms.get(entry.other_id) ?? 0} ungelesen`}
            onClick={() => props.onOpenDm(entry)}
          >
            <Avatar src={entry.avatar} name={entry.username} size={36} />
            <span className="tab-badge">{badgeText(unreadDms.get(entry.other_id) ?? 0)}</span>
          </button>
        ))}
        {props.servers.map((server) => {
          const marks = serverTabMarks(
            server.id,
            props.selectedServer?.id ?? null,
            props.serverChannelIds,
            props.unreadChannels,
            props.mentionCounts,
            props.mutedServers,
          );
          return (
            <button
              key={server.id}
              type="button"
              className={`server-tab${marks.pill === 'selected' ? ' selected' : ''}`}
              title={server.name}
              aria-label={server.name}
              data-server-id={server.id}
              onClick={() => props.onSelectServer(server)}
              onContextMenu={(event) => {
                event.preventDefault();
                props.onServerContextMenu(event, server);
              }}
            >
              {marks.pill ? <span className={`tab-pill tab-pill-${marks.pill}`} data-testid="tab-pill" /> : null}
              {serverIcon(server)}
              {marks.mentions > 0 ? <span className="tab-badge">{badgeText(marks.mentions)}</span> : null}
            </button>
          );
        })}
        <button
          type="button"
          className="server-tab"
          title="Server erstellen"
          aria-label="Server erstellen"
          onClick={props.onCreateServer}
        >
          +
        </button>
        <button
          type="button"
          className="server-tab"
          title="Server entdecken"
          aria-label="Server entdecken"
          onClick={props.onOpenDiscovery}
        >
          🧭
        </button>
      </nav>
      <div className="topbar-spacer" />
      <button
        type="button"
        className="topbar-button"
        title="Suche (Ctrl+K)"
        aria-label="Schnellsuche"
        onClick={props.onOpenQuickSwitcher}
      >
        🔍
      </button>
      {props.selectedServer ? (
        <button
          type="button"
          className="topbar-button"
          title="Server-Events"
          aria-label="Server-Events"
          onClick={props.onOpenEvents}
        >
          📅
        </button>
      ) : null}
      <button
        type="button"
        className="topbar-button"
        title="Lesezeichen"
        aria-label="Lesezeichen"
        onClick={props.onToggleBookmarks}
      >
        🔖
      </button>
      {props.channelOpen ? (
        <>
          <button
            type="button"
            className="topbar-button"
            title="Pins"
            aria-label="Angepinnte Nachrichten"
            onClick={props.onTogglePins}
          >
            📌
          </button>
          <button
            type="button"
            className="topbar-button"
            title="Nachrichten durchsuchen"
            aria-label="Nachrichten durchsuchen"
            onClick={props.onOpenMessageSearch}
          >
            🔎
          </button>
        </>
      ) : null}
      {props.channelOpen ? (
        <button
          type="button"
          className={`topbar-button${props.membersVisible ? ' active' : ''}`}
          title="Mitglieder"
          aria-label="Mitglieder"
          aria-pressed={props.membersVisible}
          onClick={props.onToggleMembers}
        >
          👥
        </button>
      ) : null}
      <button
        type="button"
        className="topbar-button"
        title="Freunde"
        aria-label="Freunde"
        onClick={props.onOpenFriends}
      >
        👋
      </button>
      <button
        type="button"
        className="topbar-button"
        title="Einstellungen"
        aria-label="Einstellungen"
        onClick={props.onOpenSettings}
      >
        ⚙️
      </button>
      <button
        type="button"
        className="user-info"
        onClick={(event) => {
          event.stopPropagation();
          props.onToggleUserPanel();
        }}
      >
        <span className="avatar-with-dot">
          <Avatar src={user?.avatar} name={user?.username ?? ''} size={32} />
          <span className="status-dot" style={{ background: PRESENCE[status].colour }} />
        </span>
        <span className="user-info-text">
          <span className="user-info-name">{user?.username ?? ''}</span>
          {user?.custom_status || user?.custom_status_emoji ? (
            <span className="user-info-status">
              {user.custom_status_emoji ? `${user.custom_status_emoji} ` : ''}
              {user.custom_status ?? ''}
            </span>
          ) : null}
        </span>
      </button>
    </header>
  );
}
