// The signed-in view at "/app": opens the gateway, loads the user's lists, holds the selection and lays
// out the top bar, the sidebar and the chat area. Every part subscribes to the fields it shows, so a
// change in one part (a keystroke in the composer) renders only that part.
import { Suspense, useEffect, useLayoutEffect, useMemo, useState, type DragEvent } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { useStore } from 'zustand';
import { ChannelList } from '../chat/ChannelList';
import { ChatArea } from '../chat/ChatArea';
import { CHAT_EVENTS, createChatStore, type ChatStore } from '../chat/chatStore';
import { Lightbox } from '../chat/content';
import { isOwner as ownsServer } from '../core/access';
import { requestNotificationPermissionOnce } from '../core/desktopNotification';
import { onGatewayEvent } from '../core/gatewayEvents';
import { gatewayStore, useGatewayStore } from '../core/gatewayStore';
import { lazyView } from '../core/lazyView';
import { mediaUrl } from '../core/mediaUrl';
import type { Server } from '../core/records';
import { sessionStore, useSessionStore } from '../core/sessionStore';
import { levelOf, unreadStore, useUnreadStore, windowTitle } from '../core/unreadStore';
import { layoutStore, useLayoutStore } from '../settings/layoutStore';
import type { VoiceHandle } from '../voice/voiceHandle';
import { voiceManager, voiceStore } from '../voice/voiceSession';
import { useVoiceSession } from '../voice/voiceStore';
import { ChannelContextMenu } from './ChannelContextMenu';
import { DialogHost } from './dialogs';
import { InviteBox } from './InviteBox';
import { messageLinkTarget } from './MessageLinkPage';
import { QuickSwitcher } from './QuickSwitcher';
import type { SwitcherResult } from './quickSwitcherResults';
import { ResizeHandle } from './ResizeHandle';
import { ServerContextMenu } from './ServerContextMenu';
import { createShellStore, SHELL_EVENTS, type ShellStore } from './shellStore';
import { applyTheme, themeOf } from './theming';
import { ToastHost } from './toasts';
import { TopBar } from './TopBar';
import { mentionsByChannel } from './unreadBadges';
import { UserPanel } from './UserPanel';

interface Stores {
  shell: ShellStore;
  chat: ChatStore;
}

// The call's views are fetched with the first voice action, like the voice server's kit, so the
// initial script carries only the session itself.
const DiscoveryView = lazyView(() => import('./DiscoveryView'), 'DiscoveryView');
const VoiceView = lazyView(() => import('../voice/VoiceView'), 'VoiceView');
const VoiceMiniBar = lazyView(() => import('../voice/VoiceMiniBar'), 'VoiceMiniBar');
// The settings and their tabs come with their first opening.
const SettingsHost = lazyView(() => import('./SettingsHost'), 'SettingsHost');
// The member list with its menu and the owner's moderation comes with the first selected server.
const ShellMemberPanel = lazyView(() => import('./ShellMemberPanel'), 'ShellMemberPanel');

// The conversation lists and the dialogs around direct messages come with their first showing.
const ConversationList = lazyView(() => import('./ConversationList'), 'ConversationList');
const FriendsDialog = lazyView(() => import('./FriendsDialog'), 'FriendsDialog');
const NewConversationDialog = lazyView(() => import('./NewConversationDialog'), 'NewConversationDialog');

// The owner's dialogs come with the first opening of one of them.
const ServerSettingsHost = lazyView(() => import('./OwnerDialogs'), 'ServerSettingsHost');
const ChannelCreationHost = lazyView(() => import('./OwnerDialogs'), 'ChannelCreationHost');
const ChannelSettingsHost = lazyView(() => import('./OwnerDialogs'), 'ChannelSettingsHost');

// A forum's list and posts come with the first forum channel opened.
const ForumHost = lazyView(() => import('./ForumHost'), 'ForumHost');

/** The page's one voice session, which outlives every mount of the shell. */
const voice: VoiceHandle = { store: voiceStore, manager: voiceManager };

/** Leaves voice: the room first, then the presence, then the voice view. */
function leaveVoice(store: ShellStore): void {
  void store.getState().leaveVoice(() => voice.store.getState().endSession());
}

/** The shell's store and the chat's beside it, once per mount. */
function useStoresOnce(): Stores {
  const [stores] = useState(() => {
    const shell = createShellStore();
    return { shell, chat: createChatStore(shell) };
  });
  return stores;
}

/** Starts the shell once per mount: gateway, loads, window events, title, notification permission. */
function useShellLifecycle({ shell: store, chat }: Stores) {
  useEffect(() => {
    const token = sessionStore.getState().token;
    if (token) store.getState().startUp(token);
    requestNotificationPermissionOnce();

    const stops = [
      ...SHELL_EVENTS.map((name) =>
        onGatewayEvent(name, (detail) => store.getState().onGatewayEvent(name, detail as never)),
      ),
      ...CHAT_EVENTS.map((name) =>
        onGatewayEvent(name, (detail) => chat.getState().onGatewayEvent(name, detail as never)),
      ),
      // A refused join ends the session it may have started, and the presence with it, so that
      // choosing the channel again asks anew.
      onGatewayEvent('voice_join_error', () => leaveVoice(store)),
    ];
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
    const slowmode = setInterval(() => chat.getState().tickSlowmode(), 1000);

    return () => {
      for (const stop of stops) stop();
      stopAuth();
      stopTitle();
      clearInterval(slowmode);
    };
  }, [store, chat]);
}

/** Opened from a message link: once the servers are loaded, jump to its message. */
function useMessageLinkJump({ shell: store, chat }: Stores) {
  const location = useLocation();
  const navigate = useNavigate();
  const [target] = useState(() => messageLinkTarget(location.state));
  useEffect(() => {
    if (!target) return;
    // A reload of the page shows the app without jumping again.
    void navigate('/app', { replace: true, state: null });
    const jump = () => void chat.getState().jumpToMessage(target.serverId, target.channelId, target.messageId);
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
  }, [store, chat, target, navigate]);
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

function useMentionCounts() {
  const mentions = useUnreadStore((state) => state.mentions);
  return mentionsByChannel(mentions);
}

function ShellTopBar({ shell: store }: { shell: ShellStore }) {
  const servers = useStore(store, (state) => state.servers);
  const selectedServer = useStore(store, (state) => state.selectedServer);
  const sidebarMode = useStore(store, (state) => state.sidebarMode);
  const recentDms = useStore(store, (state) => state.recentDms);
  const channelOpen = useStore(store, (state) => state.selectedChannel !== null);
  const membersVisible = useStore(store, (state) => state.membersVisible);
  const user = useSessionStore((state) => state.user);
  const unreadDms = useUnreadStore((state) => state.unreadDms);
  const unreadChannels = useUnreadStore((state) => state.unreadChannels);
  const serverChannelIds = useUnreadStore((state) => state.serverChannelIds);
  const mutedServers = useUnreadStore((state) => state.mutedServers);
  const mentionCounts = useMentionCounts();
  const shell = () => store.getState();
  return (
    <TopBar
      servers={servers}
      selectedServer={selectedServer}
      sidebarMode={sidebarMode}
      recentDms={recentDms}
      unreadDms={unreadDms}
      unreadChannels={unreadChannels}
      mentionCounts={mentionCounts}
      serverChannelIds={serverChannelIds}
      mutedServers={mutedServers}
      user={user}
      channelOpen={channelOpen}
      membersVisible={membersVisible}
      onShowDms={() => shell().showDms()}
      onOpenDm={(entry) => {
        shell().showDms();
        shell().selectDm({ id: entry.other_id, username: entry.username, avatar: entry.avatar ?? null });
      }}
      onSelectServer={(entry) => shell().selectServer(entry)}
      onServerContextMenu={(event, entry) =>
        shell().openServerMenu({ x: event.clientX, y: event.clientY, subject: entry })
      }
      onCreateServer={() => void shell().createServer()}
      onOpenDiscovery={() => shell().openDiscovery()}
      onOpenEvents={() => shell().openEvents()}
      onOpenQuickSwitcher={() => shell().openQuickSwitcher()}
      onToggleBookmarks={() => shell().toggleBookmarks()}
      onTogglePins={() => shell().togglePins()}
      onOpenMessageSearch={() => shell().openMessageSearch()}
      onToggleUserPanel={() => shell().toggleUserPanel()}
      onToggleMembers={() => shell().toggleMembers()}
      onOpenFriends={() => shell().openFriends()}
      onOpenSettings={() => shell().openSettings()}
    />
  );
}

function ServerHeader({ shell: store, server }: { shell: ShellStore; server: Server }) {
  const inviteBoxOpen = useStore(store, (state) => state.inviteBoxOpen);
  const owner = ownsServer(
    server,
    useSessionStore((state) => state.user),
  );
  const shell = () => store.getState();
  return (
    <>
      {server.banner && server.banner_height !== 0 ? (
        <div
          className="server-banner"
          style={{ height: server.banner_height ?? 60, backgroundImage: `url(${mediaUrl(server.banner)})` }}
        />
      ) : null}
      <div className="sidebar-title">
        {owner ? (
          <button
            type="button"
            className="sidebar-server-name owner"
            title="Server-Einstellungen"
            aria-label={`${server.name}: Server-Einstellungen`}
            onClick={() => shell().openServerSettings()}
          >
            {server.name}
          </button>
        ) : (
          <span className="sidebar-server-name">{server.name}</span>
        )}
        <button type="button" className="icon-button" title="Invite" onClick={() => shell().toggleInviteBox()}>
          🔗
        </button>
        {owner ? (
          <>
            <button type="button" className="icon-button" title="Kanal" onClick={() => shell().toggleChannelCreation()}>
              +
            </button>
            <button type="button" className="icon-button" title="Settings" onClick={() => shell().openServerSettings()}>
              ⚙️
            </button>
          </>
        ) : null}
      </div>
      {inviteBoxOpen ? <InviteBox server={server} onClose={() => shell().closeInviteBox()} /> : null}
    </>
  );
}

/** Who speaks in the voice channel the user is in, for the channel list's voice rows. */
function useSpeakingInVoice() {
  const channel = useVoiceSession(voice.store, (session) => session.channel);
  const participants = useVoiceSession(voice.store, (session) => session.participants);
  return useMemo(
    () =>
      channel
        ? {
            channelId: channel.id,
            userIds: new Set(participants.filter((entry) => entry.isSpeaking).map((entry) => entry.identity)),
          }
        : null,
    [channel, participants],
  );
}

function ServerChannels({ shell: store, server, side }: { shell: ShellStore; server: Server; side: 'left' | 'right' }) {
  const categories = useStore(store, (state) => state.categories);
  const channels = useStore(store, (state) => state.channels);
  const selectedChannel = useStore(store, (state) => state.selectedChannel);
  const activeVoiceChannel = useStore(store, (state) => state.activeVoiceChannel);
  const users = useStore(store, (state) => state.users);
  const user = useSessionStore((state) => state.user);
  const voiceStates = useGatewayStore((state) => state.voiceStates);
  const voiceSpeaking = useSpeakingInVoice();
  const unreadChannels = useUnreadStore((state) => state.unreadChannels);
  const mentionCounts = useMentionCounts();
  const shell = () => store.getState();
  return (
    <ChannelList
      categories={categories}
      channels={channels}
      selectedChannel={selectedChannel}
      activeVoiceChannel={activeVoiceChannel}
      voiceStates={voiceStates}
      voiceSpeaking={voiceSpeaking}
      users={users}
      isOwner={ownsServer(server, user)}
      unreadChannels={unreadChannels}
      {...(side === 'left'
        ? {
            mentionsByChannel: mentionCounts,
            onChannelContextMenu: (event, channel) =>
              shell().openChannelMenu({ x: event.clientX, y: event.clientY, subject: channel }),
          }
        : {})}
      serverId={server.id}
      onSelectChannel={(channel) => shell().selectChannel(channel)}
      onDeleteChannel={(channelId) => {
        const channel = shell().channels.find((entry) => entry.id === channelId);
        if (channel) void shell().deleteChannel(channel);
      }}
      onEditChannel={(channel) => shell().openChannelSettings(channel)}
      onChannelsUpdate={(next) => shell().replaceChannels(next)}
      onCategoriesUpdate={(next) => shell().replaceCategories(next)}
    />
  );
}

function Sidebar({ shell: store, side }: { shell: ShellStore; side: 'left' | 'right' }) {
  const sidebarMode = useStore(store, (state) => state.sidebarMode);
  const server = useStore(store, (state) => state.selectedServer);
  const width = useLayoutStore((state) => state.sidebarWidth);
  return (
    <aside className={`sidebar sidebar-${side}`} style={{ width }}>
      {sidebarMode === 'servers' && server ? (
        <>
          <ServerHeader shell={store} server={server} />
          <ServerChannels shell={store} server={server} side={side} />
        </>
      ) : sidebarMode === 'servers' ? (
        <p className="sidebar-empty">Wähle einen Server oder starte eine DM</p>
      ) : (
        <Suspense fallback={null}>
          <ConversationList shell={store} side={side} />
        </Suspense>
      )}
      <ResizeHandle
        width={width}
        direction={side === 'left' ? 1 : -1}
        edge={side === 'left' ? 'right' : 'left'}
        label="Sidebar-Breite"
        onResize={(next) => layoutStore.getState().set('sidebarWidth', next)}
      />
      <ShellVoiceMiniBar shell={store} side={side} />
    </aside>
  );
}

/** The selected server's members beside the chat area, with a width handle on the side facing it. */
function MembersColumn({ shell: store, side }: { shell: ShellStore; side: 'left' | 'right' }) {
  const server = useStore(store, (state) => state.selectedServer);
  const visible = useStore(store, (state) => state.membersVisible);
  const width = useLayoutStore((state) => state.membersWidth);
  if (!server || !visible) return null;
  return (
    <aside className={`member-panel member-panel-${side}`} style={{ width }} aria-label="Mitglieder">
      <Suspense fallback={null}>
        <ShellMemberPanel shell={store} server={server} />
      </Suspense>
      <ResizeHandle
        width={width}
        direction={side === 'left' ? 1 : -1}
        edge={side === 'left' ? 'right' : 'left'}
        label="Mitglieder-Breite"
        onResize={(next) => layoutStore.getState().set('membersWidth', next)}
      />
    </aside>
  );
}

/** The server and channel context menus. */
function ShellMenus({ shell: store }: { shell: ShellStore }) {
  const serverMenu = useStore(store, (state) => state.serverMenu);
  const channelMenu = useStore(store, (state) => state.channelMenu);
  const selectedServer = useStore(store, (state) => state.selectedServer);
  const user = useSessionStore((state) => state.user);
  const mutedServers = useUnreadStore((state) => state.mutedServers);
  const channelLevels = useUnreadStore((state) => state.channelLevels);
  const shell = () => store.getState();
  return (
    <>
      {serverMenu ? (
        <ServerContextMenu
          x={serverMenu.x}
          y={serverMenu.y}
          server={serverMenu.subject}
          muted={mutedServers.includes(serverMenu.subject.id)}
          ownedByMe={ownsServer(serverMenu.subject, user)}
          selected={serverMenu.subject.id === selectedServer?.id}
          onMute={(muted) => void shell().setServerMuted(serverMenu.subject, muted)}
          onOpenSettings={() => shell().openServerSettings()}
          onLeave={() => void shell().leaveServer(serverMenu.subject)}
          onClose={() => shell().closeServerMenu()}
        />
      ) : null}
      {channelMenu ? (
        <ChannelContextMenu
          x={channelMenu.x}
          y={channelMenu.y}
          channel={channelMenu.subject}
          level={levelOf({ channelLevels }, channelMenu.subject.id)}
          isOwner={ownsServer(selectedServer, user)}
          onOpen={() => shell().selectChannel(channelMenu.subject)}
          onSetLevel={(level) => void shell().setChannelLevel(channelMenu.subject, level)}
          onEdit={() => shell().openChannelSettings(channelMenu.subject)}
          onDelete={() => void shell().deleteChannel(channelMenu.subject)}
          onClose={() => shell().closeChannelMenu()}
        />
      ) : null}
    </>
  );
}

function ShellQuickSwitcher({ shell: store }: { shell: ShellStore }) {
  const open = useStore(store, (state) => state.quickSwitcherOpen);
  const servers = useStore(store, (state) => state.servers);
  const channels = useStore(store, (state) => state.channels);
  const users = useStore(store, (state) => state.users);
  const selectedServer = useStore(store, (state) => state.selectedServer);
  if (!open) return null;

  function choose(result: SwitcherResult) {
    const shell = store.getState();
    shell.closeQuickSwitcher();
    if (result.kind === 'server') shell.selectServer(result.server);
    else if (result.kind === 'channel') shell.selectChannel(result.channel);
    else {
      shell.showDms();
      shell.selectDm({ id: result.user.id, username: result.user.username, avatar: result.user.avatar ?? null });
    }
  }

  return (
    <QuickSwitcher
      servers={servers}
      channels={selectedServer ? channels : []}
      users={users}
      onChoose={choose}
      onClose={() => store.getState().closeQuickSwitcher()}
    />
  );
}

function ShellSettings({ shell: store }: { shell: ShellStore }) {
  const open = useStore(store, (state) => state.settingsOpen);
  if (!open) return null;
  return (
    <Suspense fallback={null}>
      <SettingsHost onClose={() => store.getState().closeSettings()} />
    </Suspense>
  );
}

/** The friends dialog and the new-conversation dialog, each while open. */
function ShellDmDialogs({ shell: store }: { shell: ShellStore }) {
  const friendsOpen = useStore(store, (state) => state.friendsOpen);
  const newConversationOpen = useStore(store, (state) => state.newConversationOpen);
  if (!friendsOpen && !newConversationOpen) return null;
  return (
    <Suspense fallback={null}>
      {friendsOpen ? <FriendsDialog shell={store} /> : null}
      {newConversationOpen ? <NewConversationDialog shell={store} /> : null}
    </Suspense>
  );
}

/** The server settings, the channel creation and a channel's settings, for the open server's owner only. */
function ShellOwnerDialogs({ shell: store }: { shell: ShellStore }) {
  const server = useStore(store, (state) => state.selectedServer);
  const serverSettingsOpen = useStore(store, (state) => state.serverSettingsOpen);
  const channelCreationOpen = useStore(store, (state) => state.channelCreationOpen);
  const channelSettingsOpen = useStore(store, (state) => state.channelSettings !== null);
  const user = useSessionStore((state) => state.user);
  if (!server || !ownsServer(server, user)) return null;
  if (!serverSettingsOpen && !channelCreationOpen && !channelSettingsOpen) return null;
  return (
    <Suspense fallback={null}>
      {serverSettingsOpen ? <ServerSettingsHost shell={store} server={server} /> : null}
      {channelCreationOpen ? <ChannelCreationHost shell={store} server={server} /> : null}
      {channelSettingsOpen ? <ChannelSettingsHost shell={store} server={server} /> : null}
    </Suspense>
  );
}

// The searches and the bookmarks and pins panels come with the first opening of one of them.
const MessageSearchHost = lazyView(() => import('./SearchViews'), 'MessageSearchHost');
const LiveSearchHost = lazyView(() => import('./SearchViews'), 'LiveSearchHost');
const BookmarksHost = lazyView(() => import('./SearchViews'), 'BookmarksHost');
const PinsHost = lazyView(() => import('./SearchViews'), 'PinsHost');

/** The live search lies in front of the quick switcher, so it comes after it. */
function ShellSearchViews({ shell: store, chat }: Stores) {
  const messageSearchOpen = useStore(store, (state) => state.messageSearchOpen);
  const liveSearchOpen = useStore(store, (state) => state.quickSwitcherOpen && state.selectedServer !== null);
  const bookmarksOpen = useStore(store, (state) => state.bookmarksOpen);
  const pinsOpen = useStore(store, (state) => state.pinsOpen && state.selectedChannel !== null);
  if (!messageSearchOpen && !liveSearchOpen && !bookmarksOpen && !pinsOpen) return null;
  return (
    <Suspense fallback={null}>
      {pinsOpen ? <PinsHost shell={store} chat={chat} /> : null}
      {bookmarksOpen ? <BookmarksHost shell={store} chat={chat} /> : null}
      {messageSearchOpen ? <MessageSearchHost shell={store} chat={chat} /> : null}
      {liveSearchOpen ? <LiveSearchHost shell={store} /> : null}
    </Suspense>
  );
}

// The events view comes with its first opening.
const ServerEventsView = lazyView(() => import('../events/ServerEventsView'), 'ServerEventsView');

function ShellEvents({ shell: store }: { shell: ShellStore }) {
  const open = useStore(store, (state) => state.eventsOpen);
  const server = useStore(store, (state) => state.selectedServer);
  const channels = useStore(store, (state) => state.channels);
  const user = useSessionStore((state) => state.user);
  if (!open || !server) return null;
  return (
    <Suspense fallback={null}>
      {/* Another server is another view: its interest marks and form start empty. */}
      <ServerEventsView
        key={server.id}
        server={server}
        channels={channels}
        currentUser={user}
        onClose={() => store.getState().closeEvents()}
      />
    </Suspense>
  );
}

// The full profile comes with its first opening.
const ProfilePopup = lazyView(() => import('./ProfilePopup'), 'ProfilePopup');

function ShellProfile({ shell: store }: { shell: ShellStore }) {
  const profileUserId = useStore(store, (state) => state.profileUserId);
  const serverId = useStore(store, (state) => state.selectedServer?.id ?? null);
  if (profileUserId === null) return null;
  return (
    <Suspense fallback={null}>
      <ProfilePopup
        userId={profileUserId}
        currentServerId={serverId}
        onClose={() => store.getState().closeProfile()}
        onStartDm={(user) => {
          store.getState().showDms();
          store.getState().selectDm({ id: user.id, username: user.username, avatar: user.avatar ?? null });
        }}
      />
    </Suspense>
  );
}

/** The chat area, or in its place the voice view of an open voice channel or a selected forum. */
function ShellChatArea({ shell: store, chat }: Stores) {
  const activeVoiceChannel = useStore(store, (state) => state.activeVoiceChannel);
  const forum = useStore(store, (state) => (state.selectedChannel?.type === 'forum' ? state.selectedChannel : null));
  const users = useStore(store, (state) => state.users);
  if (activeVoiceChannel) {
    return (
      <Suspense fallback={<section className="chat-area voice-view" />}>
        <VoiceView
          key={activeVoiceChannel.id}
          voice={voice}
          channel={activeVoiceChannel}
          serverUsers={users}
          onLeave={() => leaveVoice(store)}
        />
      </Suspense>
    );
  }
  if (forum) {
    return (
      <Suspense fallback={<section className="chat-area" />}>
        <ForumHost shell={store} channel={forum} />
      </Suspense>
    );
  }
  return <ChatArea host={store} chat={chat} />;
}

/** The call's mini bar while connected with no voice view open, at the foot of the sidebar, clear of the composer. */
function ShellVoiceMiniBar({ shell: store, side }: { shell: ShellStore; side: 'left' | 'right' }) {
  const viewOpen = useStore(store, (state) => state.activeVoiceChannel !== null);
  const shown = useVoiceSession(voice.store, (session) => session.connected && session.channel !== null);
  if (viewOpen || !shown) return null;
  return (
    <Suspense fallback={null}>
      <VoiceMiniBar
        voice={voice}
        side={side}
        onReopen={(channel) => store.getState().reopenVoiceView(channel)}
        onLeave={() => leaveVoice(store)}
      />
    </Suspense>
  );
}

export function MainShell() {
  const stores = useStoresOnce();
  const { shell: store, chat } = stores;
  useShellLifecycle(stores);
  useMessageLinkJump(stores);
  const theme = useTheme();
  const sidebarSide = useLayoutStore((state) => state.sidebarPosition);
  const membersSide = useLayoutStore((state) => state.membersPosition);
  const topbarPosition = useLayoutStore((state) => state.topbarPosition);
  const user = useSessionStore((state) => state.user);
  const userPanelOpen = useStore(store, (state) => state.userPanelOpen);
  const discoveryOpen = useStore(store, (state) => state.discoveryOpen);
  // A dropped file goes to the composer, which only the chat area of a channel or conversation has.
  const composerShown = useStore(
    store,
    (state) =>
      state.activeVoiceChannel === null &&
      (state.selectedDm !== null || (state.selectedChannel !== null && state.selectedChannel.type !== 'forum')),
  );
  const [dragging, setDragging] = useState(false);

  useEffect(() => {
    function onKeyDown(event: KeyboardEvent) {
      if (event.key === 'Escape') {
        store.getState().closeOnEscape();
        chat.getState().closeOnEscape();
      } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        store.getState().openQuickSwitcher();
      } else if ((event.ctrlKey || event.metaKey) && event.key === ',') {
        event.preventDefault();
        store.getState().openSettings();
      }
    }
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [store, chat]);

  function onDragOver(event: DragEvent) {
    if (!composerShown || !event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    setDragging(true);
  }
  function onDrop(event: DragEvent) {
    if (!dragging) return;
    event.preventDefault();
    setDragging(false);
    const file = event.dataTransfer.files[0];
    if (file) chat.getState().attachFile(file);
  }

  const topBar = <ShellTopBar shell={store} />;
  return (
    <div
      className={theme.classes.join(' ')}
      onClick={() => {
        store.getState().closeOnClick();
        chat.getState().closeOnClick();
      }}
      onDragOver={onDragOver}
      onDragLeave={(event) => event.currentTarget === event.target && setDragging(false)}
      onDrop={onDrop}
    >
      {topbarPosition === 'top' ? topBar : null}
      {userPanelOpen ? <UserPanel user={user} onOpenSettings={() => store.getState().openSettings()} /> : null}
      <div className="shell-body">
        {sidebarSide === 'left' ? <Sidebar shell={store} side="left" /> : null}
        {membersSide === 'left' ? <MembersColumn shell={store} side="left" /> : null}
        <ShellChatArea shell={store} chat={chat} />
        {membersSide === 'right' ? <MembersColumn shell={store} side="right" /> : null}
        {sidebarSide === 'right' ? <Sidebar shell={store} side="right" /> : null}
      </div>
      {/* Without a sidebar the bar takes its own row below the chat, never over the composer. */}
      {sidebarSide === 'hidden' ? <ShellVoiceMiniBar shell={store} side="left" /> : null}
      {topbarPosition === 'bottom' ? topBar : null}

      <ShellMenus shell={store} />
      <ShellQuickSwitcher shell={store} />
      <ShellSearchViews shell={store} chat={chat} />
      <ShellSettings shell={store} />
      <ShellOwnerDialogs shell={store} />
      <ShellDmDialogs shell={store} />
      <ShellEvents shell={store} />
      {discoveryOpen ? (
        <Suspense fallback={null}>
          <DiscoveryView
            onClose={() => store.getState().closeDiscovery()}
            onJoin={() => void store.getState().reloadServers()}
          />
        </Suspense>
      ) : null}
      {dragging ? <div className="file-drop-overlay">📎 Datei hier ablegen</div> : null}
      <ShellProfile shell={store} />
      <Lightbox />
      <DialogHost />
      <ToastHost />
    </div>
  );
}
