import { Suspense } from 'react';
import { useStore } from 'zustand';
import { lazyView } from '../../core/lazyView';
import { useSessionStore } from '../../core/sessionStore';
import type { ShellStore } from '../shellStore';

// The events view comes with its first opening.
const ServerEventsView = lazyView(() => import('../../events/ServerEventsView'), 'ServerEventsView');

/** The selected server's events while open. */
export function ShellEvents({ shell: store }: { shell: ShellStore }) {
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
