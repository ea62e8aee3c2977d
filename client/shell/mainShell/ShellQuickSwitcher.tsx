import { Suspense } from 'react';
import { useStore } from 'zustand';
import { lazyView } from '../../core/lazyView';
import type { SwitcherResult } from '../quickSwitcherResults';
import type { ShellStore } from '../shellStore';

// The quick switcher comes with its first opening (Ctrl+K), which leaves room in the first script.
const QuickSwitcher = lazyView(() => import('../QuickSwitcher'), 'QuickSwitcher');

/** The quick switcher while open; a choice selects its server, channel or conversation. */
export function ShellQuickSwitcher({ shell: store }: { shell: ShellStore }) {
  const open = useStore(store, (state) => state.quickSwitcherOpen);
  const servers = useStore(store, (state) => state.servers);
  const channels = useStore(store, (state) => state.channels);
  const users = useStore(store, (state) => state.users);
  const selectedServer = useStore(store, (state) => state.selectedServer);
  if (!open) return null;

  function choose(result: SwitcherResult) {
    const shell = store.getState();
    shell.closeQuickSwitcher();
    if (result.kind === 'server') shell.selectServer(result.server);
    else if (result.kind === 'channel') shell.selectChannel(result.channel);
    else {
      shell.showDms();
      shell.selectDm({ id: result.user.id, username: result.user.username, avatar: result.user.avatar ?? null });
    }
  }

  return (
    <Suspense fallback={null}>
      <QuickSwitcher
        servers={servers}
        channels={selectedServer ? channels : []}
        users={users}
        onChoose={choose}
        onClose={() => store.getState().closeQuickSwitcher()}
      />
    </Suspense>
  );
}
