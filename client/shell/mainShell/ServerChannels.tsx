import { useStore } from 'zustand';
import { ChannelList } from '../../chat/ChannelList';
import { isOwner as ownsServer } from '../../core/access';
import { useGatewayStore } from '../../core/gatewayStore';
import type { Server } from '../../core/records';
import { useSessionStore } from '../../core/sessionStore';
import { useUnreadStore } from '../../core/unreadStore';
import type { ShellStore } from '../shellStore';
import { useMentionCounts } from './useMentionCounts';
import { useSpeakingInVoice } from './ShellVoice';

/** The selected server's channel list; only the left one offers the context menu and the mention badges. */
export function ServerChannels({
  shell: store,
  server,
  side,
}: {
  shell: ShellStore;
  server: Server;
  side: 'left' | 'right';
}) {
  const categories = useStore(store, (state) => state.categories);
  const channels = useStore(store, (state) => state.channels);
  const selectedChannel = useStore(store, (state) => state.selectedChannel);
  const activeVoiceChannel = useStore(store, (state) => state.activeVoiceChannel);
  const users = useStore(store, (state) => state.users);
  const user = useSessionStore((state) => state.user);
  const voiceStates = useGatewayStore((state) => state.voiceStates);
  const voiceSpeaking = useSpeakingInVoice();
  const unreadChannels = useUnreadStore((state) => state.unreadChannels);
  const mentionCounts = useMentionCounts();
  const shell = () => store.getState();
  return (
    <ChannelList
      categories={categories}
      channels={channels}
      selectedChannel={selectedChannel}
      activeVoiceChannel={activeVoiceChannel}
      voiceStates={voiceStates}
      voiceSpeaking={voiceSpeaking}
      users={users}
      isOwner={ownsServer(server, user)}
      unreadChannels={unreadChannels}
      {...(side === 'left'
        ? {
            mentionsByChannel: mentionCounts,
            onChannelContextMenu: (event, channel) =>
              shell().openChannelMenu({ x: event.clientX, y: event.clientY, subject: channel }),
          }
        : {})}
      serverId={server.id}
      onSelectChannel={(channel) => shell().selectChannel(channel)}
      onDeleteChannel={(channelId) => {
        const channel = shell().channels.find((entry) => entry.id === channelId);
        if (channel) void shell().deleteChannel(channel);
      }}
      onEditChannel={(channel) => shell().openChannelSettings(channel)}
      onChannelsUpdate={(next) => shell().replaceChannels(next)}
      onCategoriesUpdate={(next) => shell().replaceCategories(next)}
    />
  );
}
