import { Suspense } from 'react';
import { useStore } from 'zustand';
import { isOwner as ownsServer } from '../../core/access';
import { lazyView } from '../../core/lazyView';
import { useSessionStore } from '../../core/sessionStore';
import { levelOf, useUnreadStore } from '../../core/unreadStore';
import type { ShellStore } from '../shellStore';

// The menus come with the first right-click, which leaves room in the first script.
const ServerContextMenu = lazyView(() => import('../ServerContextMenu'), 'ServerContextMenu');
const ChannelContextMenu = lazyView(() => import('../ChannelContextMenu'), 'ChannelContextMenu');

/** The server and channel context menus. */
export function ShellMenus({ shell: store }: { shell: ShellStore }) {
  const serverMenu = useStore(store, (state) => state.serverMenu);
  const channelMenu = useStore(store, (state) => state.channelMenu);
  const selectedServer = useStore(store, (state) => state.selectedServer);
  const user = useSessionStore((state) => state.user);
  const mutedServers = useUnreadStore((state) => state.mutedServers);
  const channelLevels = useUnreadStore((state) => state.channelLevels);
  const shell = () => store.getState();
  return (
    <Suspense fallback={null}>
      {serverMenu ? (
        <ServerContextMenu
          x={serverMenu.x}
          y={serverMenu.y}
          server={serverMenu.subject}
          muted={mutedServers.includes(serverMenu.subject.id)}
          ownedByMe={ownsServer(serverMenu.subject, user)}
          selected={serverMenu.subject.id === selectedServer?.id}
          onMute={(muted) => void shell().setServerMuted(serverMenu.subject, muted)}
          onOpenSettings={() => shell().openServerSettings()}
          onLeave={() => void shell().leaveServer(serverMenu.subject)}
          onClose={() => shell().closeServerMenu()}
        />
      ) : null}
      {channelMenu ? (
        <ChannelContextMenu
          x={channelMenu.x}
          y={channelMenu.y}
          channel={channelMenu.subject}
          level={levelOf({ channelLevels }, channelMenu.subject.id)}
          isOwner={ownsServer(selectedServer, user)}
          onOpen={() => shell().selectChannel(channelMenu.subject)}
          onSetLevel={(level) => void shell().setChannelLevel(channelMenu.subject, level)}
          onEdit={() => shell().openChannelSettings(channelMenu.subject)}
          onDelete={() => void shell().deleteChannel(channelMenu.subject)}
          onClose={() => shell().closeChannelMenu()}
        />
      ) : null}
    </Suspense>
  );
}
