// The signed-in view at "/app": opens the gateway, loads the user's lists, holds the selection and lays
// out the top bar, the sidebar and the chat area.
import { useEffect, useLayoutEffect, useState, type DragEvent } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { useStore } from 'zustand';
import { ChannelList } from '../chat/ChannelList';
import { Lightbox } from '../chat/content';
import { isOwner as ownsServer } from '../core/access';
import { requestNotificationPermissionOnce } from '../core/desktopNotification';
import { onGatewayEvent } from '../core/gatewayEvents';
import { gatewayStore, useGatewayStore } from '../core/gatewayStore';
import { sessionStore, useSessionStore } from '../core/sessionStore';
import { levelOf, unreadStore, useUnreadStore, windowTitle } from '../core/unreadStore';
import { layoutStore, useLayoutStore } from '../settings/layoutStore';
import { ChannelContextMenu } from './ChannelContextMenu';
import { ChatArea } from './ChatArea';
import { DialogHost } from './dialogs';
import { DiscoveryView } from './DiscoveryView';
import { InviteBox } from './InviteBox';
import { mediaUrl } from '../core/mediaUrl';
import { messageLinkTarget } from './MessageLinkPage';
import { ProfilePopup } from './ProfilePopup';
import { profileSubject } from './profileSubject';
import { QuickSwitcher } from './QuickSwitcher';
import type { SwitcherResult } from './quickSwitcherResults';
import { ResizeHandle } from './ResizeHandle';
import { ServerContextMenu } from './ServerContextMenu';
import { createShellStore, SHELL_EVENTS, type ShellState } from './shellStore';
import { applyTheme, themeOf } from './theming';
import { ToastHost } from './toasts';
import { TopBar } from './TopBar';
import { mentionsByChannel } from './unreadBadges';
import { UserPanel } from './UserPanel';

function useShellStoreOnce() {
  const [store] = useState(createShellStore);
  return store;
}

/** Starts the shell once per mount: gateway, loads, window events, title, notification permission. */
function useShellLifecycle(store: ReturnType<typeof createShellStore>) {
  useEffect(() => {
    const token = sessionStore.getState().token;
    if (token) store.getState().startUp(token);
    requestNotificationPermissionOnce();

    const stops = SHELL_EVENTS.map((name) =>
      onGatewayEvent(name, (detail) => store.getState().onGatewayEvent(name, detail as never)),
    );
    const stopAuth = gatewayStore.subscribe((state, previous) => {
      if (state.authenticated && !previous.authenticated) store.getState().joinPending();
    });
    const showTitle = () => {
      document.title = windowTitle(unreadStore.getState());
    };
    showTitle();
    const stopTitle = unreadStore.subscribe((state, previous) => {
      if (state.unreadChannels !== previous.unreadChannels || state.unreadDms !== previous.unreadDms) showTitle();
    });
    const slowmode = setInterval(() => store.getState().tickSlowmode(), 1000);

    return () => {
      for (const stop of stops) stop();
      stopAuth();
      stopTitle();
      clearInterval(slowmode);
    };
  }, [store]);
}

/** Opened from a message link: once the servers are loaded, jump to its message. */
function useMessageLinkJump(store: ReturnType<typeof createShellStore>) {
  const location = useLocation();
  const navigate = useNavigate();
  const [target] = useState(() => messageLinkTarget(location.state));
  useEffect(() => {
    if (!target) return;
    // A reload of the page shows the app without jumping again.
    void navigate('/app', { replace: true, state: null });
    const jump = () => void store.getState().jumpToMessage(target.serverId, target.channelId, target.messageId);
    if (store.getState().servers.length > 0) {
      jump();
      return;
    }
    const stop = store.subscribe((state, previous) => {
      if (state.servers === previous.servers) return;
      stop();
      jump();
    });
    return stop;
  }, [store, target, navigate]);
}

function useTheme() {
  const layout = useLayoutStore((state) => state);
  const theme = themeOf(layout);
  const key = JSON.stringify(theme);
  // Before paint, so the page never flashes in the default accent.
  useLayoutEffect(() => {
    applyTheme(document.documentElement, JSON.parse(key) as typeof theme);
  }, [key]);
  return theme;
}

export function MainShell() {
  const store = useShellStoreOnce();
  const shell = useStore(store);
  useShellLifecycle(store);
  useMessageLinkJump(store);
  const theme = useTheme();
  const layout = useLayoutStore((state) => state);
  const user = useSessionStore((state) => state.user);
  const voiceStates = useGatewayStore((state) => state.voiceStates);
  const unreadChannels = useUnreadStore((state) => state.unreadChannels);
  const unreadDms = useUnreadStore((state) => state.unreadDms);
  const mentions = useUnreadStore((state) => state.mentions);
  const serverChannelIds = useUnreadStore((state) => state.serverChannelIds);
  const mutedServers = useUnreadStore((state) => state.mutedServers);
  const channelLevels = useUnreadStore((state) => state.channelLevels);
  const mentionCounts = mentionsByChannel(mentions);
  const [dragging, setDragging] = useState(false);
  const owner = ownsServer(shell.selectedServer, user);
  const onlineUsers = useGatewayStore((state) => state.onlineUsers);
  const profile =
    shell.profileUserId === null
      ? null
      : profileSubject(shell.profileUserId, { user, users: shell.users, onlineUsers });

  useEffect(() => {
    function onKeyDown(event: KeyboardEvent) {
      if (event.key === 'Escape') {
        store.getState().set({
          serverMenu: null,
          channelMenu: null,
          messageMenu: null,
          userPanelOpen: false,
          quickSwitcherOpen: false,
          editing: null,
          replyTo: null,
          reactionPicker: null,
          emojiPickerOpen: false,
          profileUserId: null,
        });
      } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        store.getState().set({ quickSwitcherOpen: true });
      }
    }
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [store]);

  function choose(result: SwitcherResult) {
    const state: ShellState = store.getState();
    state.set({ quickSwitcherOpen: false });
    if (result.kind === 'server') state.selectServer(result.server);
    else if (result.kind === 'channel') state.selectChannel(result.channel);
    else {
      state.showDms();
      state.selectDm({ id: result.user.id, username: result.user.username, avatar: result.user.avatar ?? null });
    }
  }

  const conversationOpen = shell.selectedChannel !== null || shell.selectedDm !== null;
  function onDragOver(event: DragEvent) {
    if (!conversationOpen || !event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    setDragging(true);
  }
  function onDrop(event: DragEvent) {
    if (!dragging) return;
    event.preventDefault();
    setDragging(false);
    const file = event.dataTransfer.files[0];
    if (file) store.getState().set({ pendingAttachment: { file, isSpoiler: false } });
  }

  const sidebarSide = layout.sidebarPosition;
  const server = shell.selectedServer;
  const sidebar =
    sidebarSide === 'hidden' ? null : (
      <aside className={`sidebar sidebar-${sidebarSide}`} style={{ width: layout.sidebarWidth }}>
        {shell.sidebarMode === 'servers' && server ? (
          <>
            {server.banner && server.banner_height !== 0 ? (
              <div
                className="server-banner"
                style={{ height: server.banner_height ?? 60, backgroundImage: `url(${mediaUrl(server.banner)})` }}
              />
            ) : null}
            <div className="sidebar-title">
              <span className="sidebar-server-name">{server.name}</span>
              <button
                type="button"
                className="icon-button"
                title="Invite"
                onClick={() => store.getState().set({ inviteBoxOpen: !shell.inviteBoxOpen })}
              >
                🔗
              </button>
            </div>
            {shell.inviteBoxOpen ? (
              <InviteBox server={server} onClose={() => store.getState().set({ inviteBoxOpen: false })} />
            ) : null}
            <ChannelList
              categories={shell.categories}
              channels={shell.channels}
              selectedChannel={shell.selectedChannel}
              activeVoiceChannel={shell.activeVoiceChannel}
              voiceStates={voiceStates}
              users={shell.users}
              isOwner={owner}
              unreadChannels={unreadChannels}
              {...(sidebarSide === 'left'
                ? {
                    mentionsByChannel: mentionCounts,
                    onChannelContextMenu: (event, channel) =>
                      store.getState().set({ channelMenu: { x: event.clientX, y: event.clientY, subject: channel } }),
                  }
                : {})}
              serverId={server.id}
              onSelectChannel={(channel) => store.getState().selectChannel(channel)}
              onDeleteChannel={(channelId) => {
                const channel = shell.channels.find((entry) => entry.id === channelId);
                if (channel) void store.getState().deleteChannel(channel);
              }}
              onChannelsUpdate={(channels) => store.getState().replaceChannels(channels)}
              onCategoriesUpdate={(categories) => store.getState().replaceCategories(categories)}
            />
          </>
        ) : shell.sidebarMode === 'servers' ? (
          <p className="sidebar-empty">Wähle einen Server oder starte eine DM</p>
        ) : null}
        <ResizeHandle
          width={layout.sidebarWidth}
          direction={sidebarSide === 'left' ? 1 : -1}
          edge={sidebarSide === 'left' ? 'right' : 'left'}
          label="Sidebar-Breite"
          onResize={(width) => layoutStore.getState().set('sidebarWidth', width)}
        />
      </aside>
    );

  const topBar = (
    <TopBar
      servers={shell.servers}
      selectedServer={server}
      sidebarMode={shell.sidebarMode}
      recentDms={shell.recentDms}
      unreadDms={unreadDms}
      unreadChannels={unreadChannels}
      mentionCounts={mentionCounts}
      serverChannelIds={serverChannelIds}
      mutedServers={mutedServers}
      user={user}
      onShowDms={() => store.getState().showDms()}
      onOpenDm={(entry) => {
        store.getState().showDms();
        store.getState().selectDm({ id: entry.other_id, username: entry.username, avatar: entry.avatar ?? null });
      }}
      onSelectServer={(entry) => store.getState().selectServer(entry)}
      onServerContextMenu={(event, entry) =>
        store.getState().set({ serverMenu: { x: event.clientX, y: event.clientY, subject: entry } })
      }
      onCreateServer={() => void store.getState().createServer()}
      onOpenDiscovery={() => store.getState().set({ discoveryOpen: true })}
      onOpenQuickSwitcher={() => store.getState().set({ quickSwitcherOpen: true })}
      onToggleUserPanel={() => store.getState().set({ userPanelOpen: !shell.userPanelOpen })}
    />
  );

  return (
    <div
      className={theme.classes.join(' ')}
      onClick={() => store.getState().closeOnClick()}
      onDragOver={onDragOver}
      onDragLeave={(event) => event.currentTarget === event.target && setDragging(false)}
      onDrop={onDrop}
    >
      {layout.topbarPosition === 'top' ? topBar : null}
      {shell.userPanelOpen ? <UserPanel user={user} /> : null}
      <div className="shell-body">
        {sidebarSide === 'left' ? sidebar : null}
        <ChatArea store={store} />
        {sidebarSide === 'right' ? sidebar : null}
      </div>
      {layout.topbarPosition === 'bottom' ? topBar : null}

      {shell.serverMenu ? (
        <ServerContextMenu
          x={shell.serverMenu.x}
          y={shell.serverMenu.y}
          server={shell.serverMenu.subject}
          muted={mutedServers.includes(shell.serverMenu.subject.id)}
          ownedByMe={ownsServer(shell.serverMenu.subject, user)}
          onMute={(muted) => {
            const subject = store.getState().serverMenu?.subject;
            if (subject) void store.getState().setServerMuted(subject, muted);
          }}
          onLeave={() => {
            const subject = store.getState().serverMenu?.subject;
            if (subject) void store.getState().leaveServer(subject);
          }}
          onClose={() => store.getState().set({ serverMenu: null })}
        />
      ) : null}
      {shell.channelMenu ? (
        <ChannelContextMenu
          x={shell.channelMenu.x}
          y={shell.channelMenu.y}
          channel={shell.channelMenu.subject}
          level={levelOf({ channelLevels }, shell.channelMenu.subject.id)}
          isOwner={owner}
          onOpen={() => {
            const subject = store.getState().channelMenu?.subject;
            if (subject) store.getState().selectChannel(subject);
          }}
          onSetLevel={(level) => {
            const subject = store.getState().channelMenu?.subject;
            if (subject) void store.getState().setChannelLevel(subject, level);
          }}
          onDelete={() => {
            const subject = store.getState().channelMenu?.subject;
            if (subject) void store.getState().deleteChannel(subject);
          }}
          onClose={() => store.getState().set({ channelMenu: null })}
        />
      ) : null}
      {shell.quickSwitcherOpen ? (
        <QuickSwitcher
          servers={shell.servers}
          channels={server ? shell.channels : []}
          users={shell.users}
          onChoose={choose}
          onClose={() => store.getState().set({ quickSwitcherOpen: false })}
        />
      ) : null}
      {shell.discoveryOpen ? (
        <DiscoveryView
          onClose={() => store.getState().set({ discoveryOpen: false })}
          onJoin={() => void store.getState().reloadServers()}
        />
      ) : null}
      {dragging ? <div className="file-drop-overlay">📎 Datei hier ablegen</div> : null}
      {profile ? <ProfilePopup user={profile} onClose={() => store.getState().set({ profileUserId: null })} /> : null}
      <Lightbox />
      <DialogHost />
      <ToastHost />
    </div>
  );
}
