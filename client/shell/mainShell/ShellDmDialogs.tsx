import { Suspense } from 'react';
import { useStore } from 'zustand';
import { lazyView } from '../../core/lazyView';
import type { ShellStore } from '../shellStore';

// The dialogs around direct messages come with their first showing.
const FriendsDialog = lazyView(() => import('../FriendsDialog'), 'FriendsDialog');
const NewConversationDialog = lazyView(() => import('../NewConversationDialog'), 'NewConversationDialog');

/** The friends dialog and the new-conversation dialog, each while open. */
export function ShellDmDialogs({ shell: store }: { shell: ShellStore }) {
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
