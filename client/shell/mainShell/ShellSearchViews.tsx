import { Suspense } from 'react';
import { useStore } from 'zustand';
import type { ChatStore } from '../../chat/chatStore';
import { lazyView } from '../../core/lazyView';
import type { ShellStore } from '../shellStore';

// The searches and the bookmarks and pins panels come with the first opening of one of them.
const MessageSearchHost = lazyView(() => import('../SearchViews'), 'MessageSearchHost');
const LiveSearchHost = lazyView(() => import('../SearchViews'), 'LiveSearchHost');
const BookmarksHost = lazyView(() => import('../SearchViews'), 'BookmarksHost');
const PinsHost = lazyView(() => import('../SearchViews'), 'PinsHost');

/** The live search lies in front of the quick switcher, so it comes after it. */
export function ShellSearchViews({ shell: store, chat }: { shell: ShellStore; chat: ChatStore }) {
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
