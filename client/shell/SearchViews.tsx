// The message search, the live search, the bookmarks panel and the pins panel as the main shell shows
// them, each leading to a message through the chat's jump. Loaded on the first opening of one of them,
// so the initial script does not carry them.
import { useStore } from 'zustand';
import type { ChatStore } from '../chat/chatStore';
import { BookmarksPanel } from '../search/BookmarksPanel';
import { LiveSearchDialog } from '../search/LiveSearchDialog';
import { MessageSearchDialog } from '../search/MessageSearchDialog';
import { PinsPanel } from '../search/PinsPanel';
import type { ShellStore } from './shellStore';

interface Stores {
  shell: ShellStore;
  chat: ChatStore;
}

export function MessageSearchHost({ shell: store, chat }: Stores) {
  const server = useStore(store, (state) => state.selectedServer);
  const channel = useStore(store, (state) => state.selectedChannel);
  if (!server) return null;
  return (
    <MessageSearchDialog
      serverId={server.id}
      channel={channel}
      onOpenResult={(result) => {
        store.getState().closeMessageSearch();
        void chat.getState().jumpToMessage(server.id, result.channel_id, result.id);
      }}
      onClose={() => store.getState().closeMessageSearch()}
    />
  );
}

/** Lies in front of the quick switcher; closing it closes both. */
export function LiveSearchHost({ shell: store }: { shell: ShellStore }) {
  const server = useStore(store, (state) => state.selectedServer);
  const channels = useStore(store, (state) => state.channels);
  if (!server) return null;
  return (
    <LiveSearchDialog
      serverId={server.id}
      channels={channels.filter((channel) => channel.type === 'text')}
      onOpenChannel={(channelId) => {
        const shell = store.getState();
        shell.closeQuickSwitcher();
        const channel = shell.channels.find((entry) => entry.id === channelId);
        if (channel) shell.selectChannel(channel);
      }}
      onClose={() => store.getState().closeQuickSwitcher()}
    />
  );
}

export function BookmarksHost({ shell: store, chat }: Stores) {
  const bookmarks = useStore(store, (state) => state.bookmarks);
  return (
    <BookmarksPanel
      bookmarks={bookmarks}
      onOpen={(bookmark) =>
        void chat.getState().jumpToMessage(bookmark.server_id, bookmark.channel_id, bookmark.message_id)
      }
      onRemoved={() => void store.getState().reloadBookmarks()}
      onClose={() => store.getState().closeBookmarks()}
    />
  );
}

export function PinsHost({ shell: store, chat }: Stores) {
  const channel = useStore(store, (state) => state.selectedChannel);
  if (!channel) return null;
  return (
    <PinsPanel
      channelId={channel.id}
      onOpen={(messageId) => void chat.getState().jumpToMessage(null, channel.id, messageId)}
      onClose={() => store.getState().closePins()}
    />
  );
}
