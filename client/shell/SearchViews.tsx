// The message search, the live search, the bookmarks panel and the pins panel as the main shell shows
// them, each leading to a message through the chat's jump. Loaded on the first opening of one of them,
// so the initial script does not carry them.
import { useEffect, useMemo, useState } from 'react';
import { useStore } from 'zustand';
import type { ChatStore } from '../chat/chatStore';
import type { Id, ServerEmoji } from '../core/records';
import { BookmarksPanel } from '../search/BookmarksPanel';
import { LiveSearchDialog } from '../search/LiveSearchDialog';
import { MessageSearchDialog } from '../search/MessageSearchDialog';
import { PinsPanel } from '../search/PinsPanel';
import { serverEmojis } from './serverRequests';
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

/**
 * The emojis of every server that holds a bookmarked message: the open server's as the shell holds them,
 * the others loaded once each. A server whose emojis fail to load shows their names.
 */
function useEmojisOfServers(store: ShellStore, serverIds: readonly Id[]): ReadonlyMap<Id, readonly ServerEmoji[]> {
  const openServer = useStore(store, (state) => state.selectedServer?.id ?? null);
  const openEmojis = useStore(store, (state) => state.serverEmojis);
  const [loaded, setLoaded] = useState<ReadonlyMap<Id, readonly ServerEmoji[]>>(new Map());
  const wanted = [...new Set(serverIds)].filter((id) => id !== openServer && !loaded.has(id)).join(' ');

  useEffect(() => {
    if (!wanted) return;
    let alive = true;
    for (const id of wanted.split(' ')) {
      serverEmojis(id).then(
        (emojis) => {
          if (alive && Array.isArray(emojis)) setLoaded((current) => new Map(current).set(id, emojis));
        },
        () => undefined,
      );
    }
    return () => {
      alive = false;
    };
  }, [wanted]);

  return useMemo(() => {
    if (openServer === null) return loaded;
    return new Map(loaded).set(openServer, openEmojis);
  }, [loaded, openServer, openEmojis]);
}

export function BookmarksHost({ shell: store, chat }: Stores) {
  const bookmarks = useStore(store, (state) => state.bookmarks);
  const serverIds = useMemo(() => bookmarks.map((bookmark) => bookmark.server_id), [bookmarks]);
  const emojisByServer = useEmojisOfServers(store, serverIds);
  return (
    <BookmarksPanel
      bookmarks={bookmarks}
      emojisByServer={emojisByServer}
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
  const emojis = useStore(store, (state) => state.serverEmojis);
  if (!channel) return null;
  return (
    <PinsPanel
      channelId={channel.id}
      serverEmojis={emojis}
      onOpen={(messageId) => void chat.getState().jumpToMessage(null, channel.id, messageId)}
      onClose={() => store.getState().closePins()}
    />
  );
}
