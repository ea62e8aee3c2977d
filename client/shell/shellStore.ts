// The main shell's state hub: what the signed-in client has loaded, what is selected and which of the
// shell's menus, panels and dialogs are open. One store per mount of the shell; nothing of it outlives
// the mount. The features beside it (the chat) learn of every opened conversation through
// `onConversationOpen`.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { errorText } from '../core/errorText';
import { gatewayStore } from '../core/gatewayStore';
import type { GatewayEventMap } from '../core/gatewayEvents';
import type {
  AvailableSticker,
  Bookmark,
  Category,
  Channel,
  DmPartner,
  ForumPost,
  Id,
  Member,
  OpenedConversation,
  RecentDm,
  Role,
  Server,
  ServerEmoji,
  User,
} from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { unreadStore, type NotificationLevel } from '../core/unreadStore';
import { muteUntil, MUTE_DURATION_PROMPT } from './channelLevelPrompt';
import { confirmDialog, promptDialog } from './dialogs';
import * as friendRequests from './friendRequests';
import type { Friendship } from './friendRequests';
import * as serverRequests from './serverRequests';
import { showToast } from './toasts';
import * as userRequests from './userRequests';

export const NO_WEBRTC_TEXT =
  'Sprachkanäle brauchen WebRTC, das diese Ansicht nicht bietet. Öffne Kestrun in einem aktuellen Browser.';

export interface MenuAt<T> {
  x: number;
  y: number;
  subject: T;
}

export interface ShellFields {
  servers: Server[];
  users: (User | Member)[];
  categories: Category[];
  channels: Channel[];
  selectedServer: Server | null;
  selectedChannel: Channel | null;
  selectedDm: DmPartner | null;
  activeVoiceChannel: Channel | null;
  /** The forum post open in place of the selected forum channel's list; any channel selection closes it. */
  forumPost: ForumPost | null;
  sidebarMode: 'servers' | 'dms';
  serverEmojis: ServerEmoji[];
  roles: Role[];
  availableStickers: AvailableSticker[];
  recentDms: RecentDm[];
  /** The friendships, loaded when the friends dialog opens and after each change made in it. */
  friends: Friendship[];
  bookmarks: Bookmark[];
  pendingChannel: Channel | null;
  pendingDm: DmPartner | null;
  userPanelOpen: boolean;
  /** With a selected server the live message search opens together with the quick switcher. */
  quickSwitcherOpen: boolean;
  messageSearchOpen: boolean;
  pinsOpen: boolean;
  bookmarksOpen: boolean;
  settingsOpen: boolean;
  /** The owner's dialogs: the server settings, the channel creation and the settings of one channel. */
  serverSettingsOpen: boolean;
  channelCreationOpen: boolean;
  channelSettings: Channel | null;
  discoveryOpen: boolean;
  /** The selected server's events view. */
  eventsOpen: boolean;
  inviteBoxOpen: boolean;
  friendsOpen: boolean;
  newConversationOpen: boolean;
  serverMenu: MenuAt<Server> | null;
  channelMenu: MenuAt<Channel> | null;
  /** The member context menu names its member by id and looks them up in `users` when drawn. */
  memberMenu: MenuAt<Id> | null;
  /** The member list beside the chat area is shown (with a selected server). */
  membersVisible: boolean;
  /** The user whose profile popup is open. */
  profileUserId: Id | null;
}

export interface ShellOperations {
  startUp: (token: string) => void;
  reloadServers: () => Promise<void>;
  reloadBookmarks: () => Promise<void>;
  reloadUsers: () => void;
  /**
   * The user search of the conversation list: a text narrows `users` itself to the names containing it,
   * an empty one loads all users again.
   */
  filterUsers: (text: string) => void;
  reloadFriends: () => Promise<void>;
  /** Loads the selected server's members again. */
  reloadMembers: () => void;
  selectServer: (server: Server) => void;
  /** Selects the server and answers its channels once they are loaded (null when the load failed). */
  openServer: (server: Server) => Promise<Channel[] | null>;
  /** A voice channel opens its voice view and announces the user's presence there. */
  selectChannel: (channel: Channel) => void;
  /**
   * Leaves voice: waits for `endSession` (the voice session's leave), then tells the gateway and closes
   * the voice view, so the presence never ends before the room is left.
   */
  leaveVoice: (endSession: () => Promise<void>) => Promise<void>;
  /** Opens the voice view of the channel the session is in, selecting its server first; no new join. */
  reopenVoiceView: (channel: Pick<Channel, 'id' | 'name' | 'server_id' | 'type'>) => void;
  selectDm: (partner: DmPartner) => void;
  /** The gateway has authenticated: the selections made before are joined now. */
  joinPending: () => void;
  showDms: () => void;
  /** Opens a conversation from the friends dialog: the dialog closes, the sidebar shows the conversations. */
  openFriendConversation: (partner: DmPartner) => void;
  clearSelectedChannel: () => void;
  openForumPost: (post: ForumPost) => void;
  closeForumPost: () => void;
  setChannelLevel: (channel: Channel, level: NotificationLevel) => Promise<void>;
  setServerMuted: (server: Server, muted: boolean) => Promise<void>;
  deleteChannel: (channel: Channel) => Promise<void>;
  createServer: () => Promise<void>;
  leaveServer: (server: Server) => Promise<void>;
  replaceChannels: (channels: Channel[]) => void;
  replaceCategories: (categories: Category[]) => void;
  /** Puts a created channel or category into its list, replacing one with the same id. */
  addChannel: (channel: Channel) => void;
  addCategory: (category: Category) => void;
  /** Merges a changed server into the server list and into the open server. */
  mergeServer: (change: Partial<Server> & Pick<Server, 'id'>) => void;
  /** Merges the change into `channels` and into `selectedChannel` when it is that channel. */
  updateChannel: (change: Partial<Channel> & Pick<Channel, 'id'>) => void;
  /** Applies one re-broadcast gateway frame. */
  onGatewayEvent: <K extends ShellEvent>(name: K, detail: GatewayEventMap[K]) => void;
  /** Calls `listener` each time a channel or conversation is opened; answers the function that stops it. */
  onConversationOpen: (listener: (opened: OpenedConversation) => void) => () => void;
  /** A click anywhere in the shell closes the user panel. */
  closeOnClick: () => void;
  /**
   * Escape closes the context menus, the user panel, the quick switcher, the message search, the pins
   * panel, the settings, the server and channel settings, the profile popup and the friends dialog.
   */
  closeOnEscape: () => void;
  openServerMenu: (menu: MenuAt<Server>) => void;
  closeServerMenu: () => void;
  openChannelMenu: (menu: MenuAt<Channel>) => void;
  closeChannelMenu: () => void;
  openMemberMenu: (menu: MenuAt<Id>) => void;
  closeMemberMenu: () => void;
  toggleMembers: () => void;
  toggleUserPanel: () => void;
  openQuickSwitcher: () => void;
  closeQuickSwitcher: () => void;
  openMessageSearch: () => void;
  closeMessageSearch: () => void;
  /** The pins panel loads the open channel's pins each time it opens. */
  togglePins: () => void;
  closePins: () => void;
  toggleBookmarks: () => void;
  closeBookmarks: () => void;
  /** A navigation to a message closes the pins panel and the bookmarks panel. */
  closeNavigationPanels: () => void;
  /** Opens the user settings; the user panel it may be opened from closes. */
  openSettings: () => void;
  closeSettings: () => void;
  openServerSettings: () => void;
  /** Closes the server settings and loads again what they may have changed: emojis, roles, stickers, channels. */
  closeServerSettings: () => void;
  toggleChannelCreation: () => void;
  closeChannelCreation: () => void;
  openChannelSettings: (channel: Channel) => void;
  closeChannelSettings: () => void;
  openDiscovery: () => void;
  closeDiscovery: () => void;
  openEvents: () => void;
  closeEvents: () => void;
  toggleInviteBox: () => void;
  closeInviteBox: () => void;
  openProfile: (userId: Id) => void;
  closeProfile: () => void;
  /** Opens the friends dialog and loads the friends. */
  openFriends: () => void;
  closeFriends: () => void;
  /** Opens the new-conversation dialog and loads all users. */
  openNewConversation: () => void;
  closeNewConversation: () => void;
}

export type ShellState = ShellFields & ShellOperations;
export type ShellStore = StoreApi<ShellState>;

/** What the user is told when a server leaves their list without their doing. */
const REMOVAL_TEXTS = {
  member_kicked: 'Du wurdest von diesem Server gekickt.',
  member_banned: 'Du wurdest von diesem Server gebannt.',
  server_deleted: 'Dieser Server wurde von seinem Besitzer gelöscht.',
} as const;

export function initialShellFields(): ShellFields {
  return {
    servers: [],
    users: [],
    categories: [],
    channels: [],
    selectedServer: null,
    selectedChannel: null,
    selectedDm: null,
    activeVoiceChannel: null,
    forumPost: null,
    sidebarMode: 'servers',
    serverEmojis: [],
    roles: [],
    availableStickers: [],
    recentDms: [],
    friends: [],
    bookmarks: [],
    pendingChannel: null,
    pendingDm: null,
    userPanelOpen: false,
    quickSwitcherOpen: false,
    messageSearchOpen: false,
    pinsOpen: false,
    bookmarksOpen: false,
    settingsOpen: false,
    serverSettingsOpen: false,
    channelCreationOpen: false,
    channelSettings: null,
    discoveryOpen: false,
    eventsOpen: false,
    inviteBoxOpen: false,
    friendsOpen: false,
    newConversationOpen: false,
    serverMenu: null,
    channelMenu: null,
    memberMenu: null,
    membersVisible: true,
    profileUserId: null,
  };
}

/** The owner's dialogs belong to the open server and close when another one opens or it goes. */
const NO_OWNER_DIALOGS = { serverSettingsOpen: false, channelCreationOpen: false, channelSettings: null } as const;

/** A background load: the answer when it arrives, nothing on failure (the old state stays). */
async function load<T>(request: () => Promise<T>): Promise<T | null> {
  try {
    return await request();
  } catch {
    return null;
  }
}

function arrayOr<T>(value: unknown, fallback: T[]): T[] {
  return Array.isArray(value) ? (value as T[]) : fallback;
}

function replaceOrAppend<T extends { id: Id }>(list: readonly T[], entry: T): T[] {
  const index = list.findIndex((held) => String(held.id) === String(entry.id));
  if (index < 0) return [...list, entry];
  const next = [...list];
  next[index] = entry;
  return next;
}

export function createShellStore(): ShellStore {
  return createStore<ShellState>()((set, get) => {
    const conversationListeners = new Set<(opened: OpenedConversation) => void>();
    function announceOpened(opened: OpenedConversation): void {
      for (const listener of [...conversationListeners]) listener(opened);
    }

    async function buildServerChannelIds(servers: Server[]): Promise<void> {
      const ids = new Map<Id, Id[]>();
      // One after another, in list order; a failing server is skipped.
      for (const server of servers) {
        const answer = await load(() => serverRequests.serverChannels(server.id));
        if (answer)
          ids.set(
            server.id,
            arrayOr<Channel>(answer.channels, []).map((channel) => channel.id),
          );
      }
      unreadStore.getState().setServerChannelIds(ids);
    }

    /** The selected server's channels and categories; answers the channels, or null when not applied. */
    async function loadChannels(serverId: Id): Promise<Channel[] | null> {
      const answer = await load(() => serverRequests.serverChannels(serverId));
      if (!answer || get().selectedServer?.id !== serverId) return null;
      const channels = arrayOr<Channel>(answer.channels, []);
      set({ channels, categories: arrayOr(answer.categories, []) });
      return channels;
    }

    async function loadMembers(serverId: Id): Promise<void> {
      const members = await load(() => serverRequests.serverMembers(serverId));
      if (Array.isArray(members) && get().selectedServer?.id === serverId) set({ users: members });
    }

    async function loadRoles(serverId: Id): Promise<void> {
      const roles = await load(() => serverRequests.serverRoles(serverId));
      if (Array.isArray(roles) && get().selectedServer?.id === serverId) set({ roles });
    }

    async function loadEmojis(serverId: Id): Promise<void> {
      const emojis = await load(() => serverRequests.serverEmojis(serverId));
      if (Array.isArray(emojis) && get().selectedServer?.id === serverId) set({ serverEmojis: emojis });
    }

    async function loadStickers(): Promise<void> {
      const stickers = await load(userRequests.availableStickers);
      if (Array.isArray(stickers)) set({ availableStickers: stickers });
    }

    async function loadRecentDms(): Promise<void> {
      const recent = await load(userRequests.recentDms);
      if (Array.isArray(recent)) set({ recentDms: recent });
    }

    function joinChannelNowOrLater(channel: Channel): void {
      if (gatewayStore.getState().authenticated) gatewayStore.getState().joinChannel(channel.id);
      else set({ pendingChannel: channel });
    }

    const eventHandlers: { [K in ShellEvent]: (detail: GatewayEventMap[K]) => void } = {
      automod_blocked(detail) {
        showToast(detail.reason || 'Nachricht wurde von AutoMod blockiert', 'error');
      },
      timeout_active(detail) {
        let text = 'Du bist zeitweise stummgeschaltet (Timeout)';
        if (detail.until) {
          const minutes = Math.ceil((new Date(detail.until).getTime() - Date.now()) / 60_000);
          text += `, noch ${minutes} Min.`;
        }
        showToast(`${text}.`, 'error', 5000);
      },
      user_updated(detail) {
        const users = get().users;
        if (users.some((user) => user.id === detail.id)) {
          set({ users: users.map((user) => (user.id === detail.id ? { ...user, ...detail } : user)) });
        }
      },
      channel_updated(detail) {
        get().updateChannel(detail);
      },
      // Membership and role changes both arrive this way; a role's new name or colour shows in mentions too.
      refresh_members(serverId) {
        if (serverId !== get().selectedServer?.id) return;
        void loadMembers(serverId);
        void loadRoles(serverId);
      },
      member_role_updated(detail) {
        if (detail.serverId === get().selectedServer?.id) void loadMembers(detail.serverId);
      },
      voice_join_error(detail) {
        set({ activeVoiceChannel: null });
        showToast(detail.error || 'Voice-Channel ist voll', 'error');
      },
      removed_from_server(detail) {
        const { servers, selectedServer } = get();
        set({ servers: servers.filter((server) => server.id !== detail.serverId) });
        if (selectedServer?.id !== detail.serverId) return;
        set({ selectedServer: null, selectedChannel: null, channels: [], categories: [], ...NO_OWNER_DIALOGS });
        showToast(REMOVAL_TEXTS[detail.type], 'error', 5000);
      },
      channel_created(detail) {
        if (detail.serverId === get().selectedServer?.id && detail.channel) get().addChannel(detail.channel);
      },
      category_created(detail) {
        if (detail.serverId === get().selectedServer?.id && detail.category) get().addCategory(detail.category);
      },
      channel_deleted(detail) {
        unreadStore.getState().forgetChannel(detail.serverId, detail.channelId);
        if (detail.serverId !== get().selectedServer?.id) return;
        const { channels, selectedChannel, channelSettings } = get();
        set({
          channels: channels.filter((channel) => channel.id !== detail.channelId),
          selectedChannel: selectedChannel?.id === detail.channelId ? null : selectedChannel,
          channelSettings: channelSettings?.id === detail.channelId ? null : channelSettings,
        });
      },
      channels_reordered(detail) {
        if (detail.serverId === get().selectedServer?.id) void loadChannels(detail.serverId);
      },
      categories_reordered(detail) {
        if (detail.serverId === get().selectedServer?.id) void loadChannels(detail.serverId);
      },
      server_updated(detail) {
        if (detail.server) get().mergeServer(detail.server);
      },
      dm_received() {
        void loadRecentDms();
      },
      dm_error(detail) {
        if (detail.error) showToast(detail.error, 'error');
      },
      message_error(detail) {
        if (detail.error) showToast(detail.error, 'error');
      },
      connection_refused(detail) {
        showToast(detail.reason, 'error');
      },
    };

    return {
      ...initialShellFields(),

      openServer(server) {
        set({
          selectedServer: server,
          selectedChannel: null,
          selectedDm: null,
          sidebarMode: 'servers',
          channels: [],
          categories: [],
          inviteBoxOpen: false,
          // A member's menu belongs to the server it was opened in.
          memberMenu: null,
          ...NO_OWNER_DIALOGS,
        });
        const channels = loadChannels(server.id);
        void loadEmojis(server.id);
        void loadRoles(server.id);
        void loadMembers(server.id);
        void loadStickers();
        return channels;
      },

      startUp(token) {
        gatewayStore.getState().connect(token);
        void get()
          .reloadServers()
          .then(() => buildServerChannelIds(get().servers));
        get().reloadUsers();
        void get().reloadBookmarks();
        void load(serverRequests.listMutes).then((mutes) => {
          if (!mutes) return;
          const levels = new Map<Id, 'mentions' | 'none'>();
          for (const entry of arrayOr<NonNullable<serverRequests.MutesAnswer['channels']>[number]>(
            mutes.channels,
            [],
          )) {
            if (entry.level === 'mentions' || entry.level === 'none') levels.set(entry.channel_id, entry.level);
          }
          unreadStore.getState().setChannelLevels(levels);
          unreadStore.getState().setMutedServers(arrayOr<Id>(mutes.servers, []));
        });
        void loadRecentDms();
        void loadStickers();
      },

      async reloadServers() {
        const servers = await load(serverRequests.listServers);
        if (Array.isArray(servers)) set({ servers });
      },

      async reloadBookmarks() {
        const bookmarks = await load(userRequests.listBookmarks);
        if (Array.isArray(bookmarks)) set({ bookmarks });
      },

      reloadUsers() {
        void load(userRequests.listUsers).then((users) => {
          // The selected server's member list is not replaced by the list of all users.
          if (Array.isArray(users) && get().selectedServer === null) set({ users });
        });
      },

      filterUsers(text) {
        if (text === '') get().reloadUsers();
        else {
          // As the conversation lists match names; written out here so their helpers load with them.
          const needle = text.toLowerCase();
          set({ users: get().users.filter((user) => user.username.toLowerCase().includes(needle)) });
        }
      },

      async reloadFriends() {
        const friends = await load(friendRequests.listFriends);
        if (Array.isArray(friends)) set({ friends });
      },

      reloadMembers() {
        const server = get().selectedServer;
        if (server) void loadMembers(server.id);
      },

      selectServer(server) {
        void get().openServer(server);
      },

      selectChannel(channel) {
        set({ forumPost: null });
        if (channel.type === 'voice') {
          // Without WebRTC the room can never be reached: a seat taken here would show the user as present.
          if (typeof globalThis.RTCPeerConnection !== 'function') {
            showToast(NO_WEBRTC_TEXT, 'error', 6000);
            return;
          }
          set({ activeVoiceChannel: channel, selectedChannel: null, selectedDm: null });
          gatewayStore.getState().broadcastVoiceJoin(channel.id);
          return;
        }
        const changed = get().selectedChannel?.id !== channel.id;
        set({ selectedChannel: channel, selectedDm: null, activeVoiceChannel: null });
        // Before the join, which clears the channel's unread count that the divider is placed by.
        announceOpened({ kind: 'channel', id: channel.id, changed });
        joinChannelNowOrLater(channel);
      },

      async leaveVoice(endSession) {
        // A room that fails to close is still left as far as the others are told.
        await endSession().catch((error: unknown) => console.warn('[Store] voice session not ended cleanly:', error));
        gatewayStore.getState().broadcastVoiceLeave();
        set({ activeVoiceChannel: null });
      },

      reopenVoiceView(descriptor) {
        const { selectedServer, servers, channels } = get();
        if (descriptor.server_id !== selectedServer?.id) {
          const server = servers.find((entry) => entry.id === descriptor.server_id);
          if (server) get().selectServer(server);
        }
        const channel = channels.find((entry) => entry.id === descriptor.id) ?? { ...descriptor, position: 0 };
        set({ selectedChannel: null, selectedDm: null, activeVoiceChannel: channel });
      },

      selectDm(partner) {
        if (partner.id === sessionStore.getState().user?.id) return;
        const changed = get().selectedDm?.id !== partner.id;
        set({ selectedDm: partner, selectedChannel: null, activeVoiceChannel: null });
        announceOpened({ kind: 'dm', id: partner.id, changed });
        if (gatewayStore.getState().authenticated) gatewayStore.getState().joinDm(partner.id);
        else set({ pendingDm: partner });
        unreadStore.getState().clearUnreadDm(partner.id);
        if (!get().recentDms.some((entry) => entry.other_id === partner.id)) {
          const entry: RecentDm = {
            other_id: partner.id,
            username: partner.username,
            avatar: partner.avatar ?? null,
            last_message: '',
            last_message_at: new Date().toISOString(),
            last_sender_id: null,
          };
          set({ recentDms: [entry, ...get().recentDms] });
        }
      },

      joinPending() {
        const { pendingChannel, pendingDm } = get();
        if (pendingChannel) gatewayStore.getState().joinChannel(pendingChannel.id);
        if (pendingDm) gatewayStore.getState().joinDm(pendingDm.id);
        if (pendingChannel || pendingDm) set({ pendingChannel: null, pendingDm: null });
      },

      showDms() {
        set({ sidebarMode: 'dms', selectedServer: null, ...NO_OWNER_DIALOGS });
        get().reloadUsers();
      },

      openFriendConversation(partner) {
        set({ friendsOpen: false, sidebarMode: 'dms' });
        get().selectDm(partner);
      },

      clearSelectedChannel() {
        set({ selectedChannel: null });
      },

      openForumPost: (forumPost) => set({ forumPost }),
      closeForumPost: () => set({ forumPost: null }),

      async setChannelLevel(channel, level) {
        try {
          if (level === 'all') {
            await serverRequests.unmuteChannel(channel.id);
            unreadStore.getState().setChannelLevel(channel.id, 'all');
            return;
          }
          let until: string | null = null;
          if (level === 'none') {
            const answer = await promptDialog(MUTE_DURATION_PROMPT, {
              title: 'Kanal stummschalten',
              placeholder: '1-4',
            });
            if (answer === null) return;
            until = muteUntil(answer, new Date());
          }
          await serverRequests.muteChannel(channel.id, level, until);
          unreadStore.getState().setChannelLevel(channel.id, level);
        } catch {
          // The level stays as it was; nothing is shown.
        }
      },

      async setServerMuted(server, muted) {
        try {
          if (muted) {
            await serverRequests.muteServer(server.id);
          } else {
            await serverRequests.unmuteServer(server.id);
          }
          unreadStore.getState().setServerMuted(server.id, muted);
        } catch {
          // Silent: the mute stays as it was.
        }
      },

      async deleteChannel(channel) {
        const confirmed = await confirmDialog('Kanal wirklich löschen?', {
          title: 'Kanal löschen',
          danger: true,
          confirmLabel: 'Löschen',
        });
        if (!confirmed) return;
        try {
          await serverRequests.deleteChannel(channel.server_id, channel.id);
          const { channels, selectedChannel } = get();
          set({
            channels: channels.filter((entry) => entry.id !== channel.id),
            selectedChannel: selectedChannel?.id === channel.id ? null : selectedChannel,
          });
        } catch (error) {
          showToast(errorText(error, 'Fehler'), 'error');
        }
      },

      async createServer() {
        const name = await promptDialog('Servername:', { title: 'Server erstellen', placeholder: 'Mein Server' });
        if (name === null || name.trim() === '') return;
        try {
          const data = await serverRequests.createServer(name);
          set({ servers: [...get().servers, data] });
          get().selectServer(data);
        } catch {
          // Creation fails silently.
        }
      },

      async leaveServer(server) {
        const confirmed = await confirmDialog('Server wirklich verlassen?', {
          title: 'Server verlassen',
          danger: true,
          confirmLabel: 'Verlassen',
        });
        if (!confirmed) return;
        try {
          await serverRequests.leaveServer(server.id);
        } catch {
          return;
        }
        await get().reloadServers();
        if (get().selectedServer?.id === server.id) {
          set({ selectedServer: null, selectedChannel: null, channels: [], categories: [], ...NO_OWNER_DIALOGS });
        }
      },

      replaceChannels(channels) {
        set({ channels });
      },

      replaceCategories(categories) {
        set({ categories });
      },

      addChannel(channel) {
        set({ channels: replaceOrAppend(get().channels, channel) });
      },

      addCategory(category) {
        set({ categories: replaceOrAppend(get().categories, category) });
      },

      mergeServer(change) {
        const { servers, selectedServer } = get();
        set({
          servers: servers.map((server) => (server.id === change.id ? { ...server, ...change } : server)),
          selectedServer: selectedServer?.id === change.id ? { ...selectedServer, ...change } : selectedServer,
        });
      },

      updateChannel(change) {
        const { channels, selectedChannel } = get();
        set({
          channels: channels.map((channel) => (channel.id === change.id ? { ...channel, ...change } : channel)),
          selectedChannel: selectedChannel?.id === change.id ? { ...selectedChannel, ...change } : selectedChannel,
        });
      },

      onGatewayEvent(name, detail) {
        (eventHandlers[name] as (detail: GatewayEventMap[typeof name]) => void)(detail);
      },

      onConversationOpen(listener) {
        conversationListeners.add(listener);
        return () => {
          conversationListeners.delete(listener);
        };
      },

      closeOnClick() {
        if (get().userPanelOpen) set({ userPanelOpen: false });
      },

      closeOnEscape() {
        set({
          serverMenu: null,
          channelMenu: null,
          memberMenu: null,
          userPanelOpen: false,
          quickSwitcherOpen: false,
          messageSearchOpen: false,
          pinsOpen: false,
          settingsOpen: false,
          channelSettings: null,
          profileUserId: null,
          friendsOpen: false,
        });
        if (get().serverSettingsOpen) get().closeServerSettings();
      },

      openServerMenu: (serverMenu) => set({ serverMenu }),
      closeServerMenu: () => set({ serverMenu: null }),
      openChannelMenu: (channelMenu) => set({ channelMenu }),
      closeChannelMenu: () => set({ channelMenu: null }),
      openMemberMenu: (memberMenu) => set({ memberMenu }),
      closeMemberMenu: () => set({ memberMenu: null }),
      toggleMembers: () => set({ membersVisible: !get().membersVisible }),
      toggleUserPanel: () => set({ userPanelOpen: !get().userPanelOpen }),
      openQuickSwitcher: () => set({ quickSwitcherOpen: true }),
      closeQuickSwitcher: () => set({ quickSwitcherOpen: false }),
      openMessageSearch: () => set({ messageSearchOpen: true }),
      closeMessageSearch: () => set({ messageSearchOpen: false }),
      togglePins: () => set({ pinsOpen: !get().pinsOpen }),
      closePins: () => set({ pinsOpen: false }),
      toggleBookmarks: () => set({ bookmarksOpen: !get().bookmarksOpen }),
      closeBookmarks: () => set({ bookmarksOpen: false }),
      closeNavigationPanels: () => set({ pinsOpen: false, bookmarksOpen: false }),
      openSettings: () => set({ settingsOpen: true, userPanelOpen: false }),
      closeSettings: () => set({ settingsOpen: false }),
      openServerSettings: () => set({ serverSettingsOpen: true, serverMenu: null }),
      closeServerSettings() {
        set({ serverSettingsOpen: false });
        const server = get().selectedServer;
        if (!server) return;
        void loadEmojis(server.id);
        void loadRoles(server.id);
        void loadStickers();
        void loadChannels(server.id);
      },
      toggleChannelCreation: () => set({ channelCreationOpen: !get().channelCreationOpen }),
      closeChannelCreation: () => set({ channelCreationOpen: false }),
      openChannelSettings: (channelSettings) => set({ channelSettings, channelMenu: null }),
      closeChannelSettings: () => set({ channelSettings: null }),
      openDiscovery: () => set({ discoveryOpen: true }),
      closeDiscovery: () => set({ discoveryOpen: false }),
      openEvents: () => set({ eventsOpen: true }),
      closeEvents: () => set({ eventsOpen: false }),
      toggleInviteBox: () => set({ inviteBoxOpen: !get().inviteBoxOpen }),
      closeInviteBox: () => set({ inviteBoxOpen: false }),
      openProfile: (profileUserId) => set({ profileUserId }),
      closeProfile: () => set({ profileUserId: null }),
      openFriends() {
        set({ friendsOpen: true });
        void get().reloadFriends();
      },
      closeFriends: () => set({ friendsOpen: false }),
      openNewConversation() {
        set({ newConversationOpen: true });
        get().reloadUsers();
      },
      closeNewConversation: () => set({ newConversationOpen: false }),
    };
  });
}

/** The window events the shell reacts to. */
export const SHELL_EVENTS = [
  'automod_blocked',
  'timeout_active',
  'user_updated',
  'channel_updated',
  'refresh_members',
  'member_role_updated',
  'voice_join_error',
  'removed_from_server',
  'channel_created',
  'category_created',
  'channel_deleted',
  'channels_reordered',
  'categories_reordered',
  'server_updated',
  'dm_received',
  'dm_error',
  'message_error',
  'connection_refused',
] as const satisfies readonly (keyof GatewayEventMap)[];
type ShellEvent = (typeof SHELL_EVENTS)[number];
