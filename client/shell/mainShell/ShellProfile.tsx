import { Suspense } from 'react';
import { useStore } from 'zustand';
import { lazyView } from '../../core/lazyView';
import type { ShellStore } from '../shellStore';

// The full profile comes with its first opening.
const ProfilePopup = lazyView(() => import('../ProfilePopup'), 'ProfilePopup');

/** A user's full profile while open; its message button opens the conversation with them. */
export function ShellProfile({ shell: store }: { shell: ShellStore }) {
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
