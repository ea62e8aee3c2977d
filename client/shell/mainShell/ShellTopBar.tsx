import { useStore } from 'zustand';
import { useSessionStore } from '../../core/sessionStore';
import { useUnreadStore } from '../../core/unreadStore';
import type { ShellStore } from '../shellStore';
import { TopBar } from '../TopBar';
import { useMentionCounts } from './useMentionCounts';

/** The top bar with the server tabs, fed from the shell's store and the unread counts. */
export function ShellTopBar({ shell: store }: { shell: ShellStore }) {
  const servers = useStore(store, (state) => state.servers);
  const selectedServer = useStore(store, (state) => state.selectedServer);
  const sidebarMode = useStore(store, (state) => state.sidebarMode);
  const recentDms = useStore(store, (state) => state.recentDms);
  const channelOpen = useStore(store, (state) => state.selectedChannel !== null);
  const membersVisible = useStore(store, (state) => state.membersVisible);
  const user = useSessionStore((state) => state.user);
  const unreadDms = useUnreadStore((state) => state.unreadDms);
  const unreadChannels = useUnreadStore((state) => state.unreadChannels);
  const serverChannelIds = useUnreadStore((state) => state.serverChannelIds);
  const mutedServers = useUnreadStore((state) => state.mutedServers);
  const mentionCounts = useMentionCounts();
  const shell = () => store.getState();
  return (
    <TopBar
      servers={servers}
      selectedServer={selectedServer}
      sidebarMode={sidebarMode}
      recentDms={recentDms}
      unreadDms={unreadDms}
      unreadChannels={unreadChannels}
      mentionCounts={mentionCounts}
      serverChannelIds={serverChannelIds}
      mutedServers={mutedServers}
      user={user}
      channelOpen={channelOpen}
      membersVisible={membersVisible}
      onShowDms={() => shell().showDms()}
      onOpenDm={(entry) => {
        shell().showDms();
        shell().selectDm({ id: entry.other_id, username: entry.username, avatar: entry.avatar ?? null });
      }}
      onSelectServer={(entry) => shell().selectServer(entry)}
      onServerContextMenu={(event, entry) =>
        shell().openServerMenu({ x: event.clientX, y: event.clientY, subject: entry })
      }
      onCreateServer={() => void shell().createServer()}
      onOpenDiscovery={() => shell().openDiscovery()}
      onOpenEvents={() => shell().openEvents()}
      onOpenQuickSwitcher={() => shell().openQuickSwitcher()}
      onToggleBookmarks={() => shell().toggleBookmarks()}
      onTogglePins={() => shell().togglePins()}
      onOpenMessageSearch={() => shell().openMessageSearch()}
      onToggleUserPanel={() => shell().toggleUserPanel()}
      onToggleMembers={() => shell().toggleMembers()}
      onOpenFriends={() => shell().openFriends()}
      onOpenSettings={() => shell().openSettings()}
    />
  );
}
