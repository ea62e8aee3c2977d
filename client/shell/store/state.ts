// The shell store's shape, one part per slice. The slices read and write the whole state (a selection
// empties the lists it replaces, a removal closes the dialogs of the server that went), so every slice
// sees these types and none of them another slice's file.
import type { StoreApi } from 'zustand/vanilla';
import type { GatewayEventMap } from '../../core/gatewayEvents';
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
} from '../../core/records';
import type { NotificationLevel } from '../../core/unreadStore';
import type { Friendship } from '../friendRequests';
import type { ShellEvent } from './shellEvents';

export interface MenuAt<T> {
  x: number;
  y: number;
  subject: T;
}

/** What the signed-in client has loaded. */
export interface ListFields {
  servers: Server[];
  users: (User | Member)[];
  categories: Category[];
  channels: Channel[];
  serverEmojis: ServerEmoji[];
  roles: Role[];
  availableStickers: AvailableSticker[];
  recentDms: RecentDm[];
  /** The friendships, loaded when the friends dialog opens and after each change made in it. */
  friends: Friendship[];
  bookmarks: Bookmark[];
}

export interface ListOperations {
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
  replaceChannels: (channels: Channel[]) => void;
  replaceCategories: (categories: Category[]) => void;
  /** Puts a created channel or category into its list, replacing one with the same id. */
  addChannel: (channel: Channel) => void;
  addCategory: (category: Category) => void;
  /** Merges a changed server into the server list and into the open server. */
  mergeServer: (change: Partial<Server> & Pick<Server, 'id'>) => void;
  /** Merges the change into `channels` and into `selectedChannel` when it is that channel. */
  updateChannel: (change: Partial<Channel> & Pick<Channel, 'id'>) => void;
}

/** What is selected: the server, the channel or conversation in it, and what waits for the gateway. */
export interface SelectionFields {
  selectedServer: Server | null;
  selectedChannel: Channel | null;
  selectedDm: DmPartner | null;
  /** The forum post open in place of the selected forum channel's list; any channel selection closes it. */
  forumPost: ForumPost | null;
  sidebarMode: 'servers' | 'dms';
  pendingChannel: Channel | null;
  pendingDm: DmPartner | null;
}

export interface SelectionOperations {
  selectServer: (server: Server) => void;
  /** Selects the server and answers its channels once they are loaded (null when the load failed). */
  openServer: (server: Server) => Promise<Channel[] | null>;
  /** A voice channel opens its voice view and announces the user's presence there. */
  selectChannel: (channel: Channel) => void;
  selectDm: (partner: DmPartner) => void;
  /** The gateway has authenticated: the selections made before are joined now. */
  joinPending: () => void;
  showDms: () => void;
  /** Opens a conversation from the friends dialog: the dialog closes, the sidebar shows the conversations. */
  openFriendConversation: (partner: DmPartner) => void;
  clearSelectedChannel: () => void;
  openForumPost: (post: ForumPost) => void;
  closeForumPost: () => void;
  /** Calls `listener` each time a channel or conversation is opened; answers the function that stops it. */
  onConversationOpen: (listener: (opened: OpenedConversation) => void) => () => void;
}

/** The voice channel whose view is open. */
export interface VoiceFields {
  activeVoiceChannel: Channel | null;
}

export interface VoiceOperations {
  /**
   * Leaves voice: waits for `endSession` (the voice session's leave), then tells the gateway and closes
   * the voice view, so the presence never ends before the room is left.
   */
  leaveVoice: (endSession: () => Promise<void>) => Promise<void>;
  /** Opens the voice view of the channel the session is in, selecting its server first; no new join. */
  reopenVoiceView: (channel: Pick<Channel, 'id' | 'name' | 'server_id' | 'type'>) => void;
}

/** What the user asks of a server or channel, with the question or confirmation it needs first. */
export interface ServerActionOperations {
  setChannelLevel: (channel: Channel, level: NotificationLevel) => Promise<void>;
  setServerMuted: (server: Server, muted: boolean) => Promise<void>;
  deleteChannel: (channel: Channel) => Promise<void>;
  createServer: () => Promise<void>;
  leaveServer: (server: Server) => Promise<void>;
}

/** The context menus and the panels beside the chat. */
export interface OverlayFields {
  userPanelOpen: boolean;
  /** With a selected server the live message search opens together with the quick switcher. */
  quickSwitcherOpen: boolean;
  messageSearchOpen: boolean;
  pinsOpen: boolean;
  bookmarksOpen: boolean;
  serverMenu: MenuAt<Server> | null;
  channelMenu: MenuAt<Channel> | null;
  /** The member context menu names its member by id and looks them up in `users` when drawn. */
  memberMenu: MenuAt<Id> | null;
  /** The member list beside the chat area is shown (with a selected server). */
  membersVisible: boolean;
}

export interface OverlayOperations {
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
}

/** The dialogs and views that open over or in place of the chat. */
export interface DialogFields {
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
  /** The user whose profile popup is open. */
  profileUserId: Id | null;
}

export interface DialogOperations {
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

export interface GatewayOperations {
  /** Applies one re-broadcast gateway frame. */
  onGatewayEvent: <K extends ShellEvent>(name: K, detail: GatewayEventMap[K]) => void;
}

export type ShellFields = ListFields & SelectionFields & VoiceFields & OverlayFields & DialogFields;
export type ShellOperations = ListOperations &
  SelectionOperations &
  VoiceOperations &
  ServerActionOperations &
  OverlayOperations &
  DialogOperations &
  GatewayOperations;

export type ShellState = ShellFields & ShellOperations;
export type ShellStore = StoreApi<ShellState>;
export type ShellSet = ShellStore['setState'];
export type ShellGet = ShellStore['getState'];
