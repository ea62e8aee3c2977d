import { Suspense } from 'react';
import { useStore } from 'zustand';
import { isOwner as ownsServer } from '../../core/access';
import { lazyView } from '../../core/lazyView';
import { useSessionStore } from '../../core/sessionStore';
import type { ShellStore } from '../shellStore';

// The owner's dialogs come with the first opening of one of them.
const ServerSettingsHost = lazyView(() => import('../OwnerDialogs'), 'ServerSettingsHost');
const ChannelCreationHost = lazyView(() => import('../OwnerDialogs'), 'ChannelCreationHost');
const ChannelSettingsHost = lazyView(() => import('../OwnerDialogs'), 'ChannelSettingsHost');

/** The server settings, the channel creation and a channel's settings, for the open server's owner only. */
export function ShellOwnerDialogs({ shell: store }: { shell: ShellStore }) {
  const server = useStore(store, (state) => state.selectedServer);
  const serverSettingsOpen = useStore(store, (state) => state.serverSettingsOpen);
  const channelCreationOpen = useStore(store, (state) => state.channelCreationOpen);
  const channelSettingsOpen = useStore(store, (state) => state.channelSettings !== null);
  const user = useSessionStore((state) => state.user);
  if (!server || !ownsServer(server, user)) return null;
  if (!serverSettingsOpen && !channelCreationOpen && !channelSettingsOpen) return null;
  return (
    <Suspense fallback={null}>
      {serverSettingsOpen ? <ServerSettingsHost shell={store} server={server} /> : null}
      {channelCreationOpen ? <ChannelCreationHost shell={store} server={server} /> : null}
      {channelSettingsOpen ? <ChannelSettingsHost shell={store} server={server} /> : null}
    </Suspense>
  );
}
