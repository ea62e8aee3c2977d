// What the chat needs of the shell around it: the selection and lists it shows, and the few operations
// it calls back. The chat reads the shell's store only through this face.
import type { StoreApi } from 'zustand/vanilla';
import type {
  AvailableSticker,
  Channel,
  DmPartner,
  Id,
  Member,
  OpenedConversation,
  RecentDm,
  Role,
  Server,
  ServerEmoji,
  User,
} from '../core/records';

export interface ChatHost {
  servers: Server[];
  channels: Channel[];
  users: (User | Member)[];
  roles: Role[];
  serverEmojis: ServerEmoji[];
  availableStickers: AvailableSticker[];
  recentDms: RecentDm[];
  selectedServer: Server | null;
  selectedChannel: Channel | null;
  selectedDm: DmPartner | null;
  selectChannel: (channel: Channel) => void;
  selectDm: (partner: DmPartner) => void;
  showDms: () => void;
  /** Selects the server and answers its channels once they are loaded (null when the load failed). */
  openServer: (server: Server) => Promise<Channel[] | null>;
  clearSelectedChannel: () => void;
  /** Merges the change into the channel lists. */
  updateChannel: (change: Partial<Channel> & Pick<Channel, 'id'>) => void;
  reloadBookmarks: () => Promise<void>;
  /** Closes the pins panel and the bookmarks panel, which a jump to a message leaves. */
  closeNavigationPanels: () => void;
  openProfile: (userId: Id) => void;
  openQuickSwitcher: () => void;
  /** Calls `listener` each time a channel or conversation is opened; answers the function that stops it. */
  onConversationOpen: (listener: (opened: OpenedConversation) => void) => () => void;
}

/** The shell's store as the chat sees it: read and watched, never written. */
export type ChatHostStore = Pick<StoreApi<ChatHost>, 'getState' | 'getInitialState' | 'subscribe'>;
