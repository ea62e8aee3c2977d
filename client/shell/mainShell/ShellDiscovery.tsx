import { Suspense } from 'react';
import { useStore } from 'zustand';
import { lazyView } from '../../core/lazyView';
import type { ShellStore } from '../shellStore';

// The server discovery comes with its first opening.
const DiscoveryView = lazyView(() => import('../DiscoveryView'), 'DiscoveryView');

/** The server discovery while open; a joined server reloads the server tabs. */
export function ShellDiscovery({ shell: store }: { shell: ShellStore }) {
  const open = useStore(store, (state) => state.discoveryOpen);
  if (!open) return null;
  return (
    <Suspense fallback={null}>
      <DiscoveryView
        onClose={() => store.getState().closeDiscovery()}
        onJoin={() => void store.getState().reloadServers()}
      />
    </Suspense>
  );
}
