// A selected forum channel as the main shell shows it: the forum's list or its open post, with the reply
// text drawn by the chat's content renderer. Loaded with the first forum channel opened.
import { useCallback } from 'react';
import { useStore } from 'zustand';
import { MessageContent } from '../chat/content';
import { isOwner as ownsServer } from '../core/access';
import type { Channel } from '../core/records';
import { useSessionStore } from '../core/sessionStore';
import { ForumArea } from '../forum/ForumArea';
import type { ShellStore } from './shellStore';

export function ForumHost({ shell: store, channel }: { shell: ShellStore; channel: Channel }) {
  const forumPost = useStore(store, (state) => state.forumPost);
  const server = useStore(store, (state) => state.selectedServer);
  const serverEmojis = useStore(store, (state) => state.serverEmojis);
  const stickers = useStore(store, (state) => state.availableStickers);
  const roles = useStore(store, (state) => state.roles);
  const channels = useStore(store, (state) => state.channels);
  const user = useSessionStore((state) => state.user);
  const shell = () => store.getState();
  const renderContent = useCallback(
    (content: string) => (
      <MessageContent
        content={content}
        serverEmojis={serverEmojis}
        serverStickers={stickers}
        currentUsername={user?.username ?? ''}
        roles={roles}
        channels={channels}
        onChannelClick={(target) => store.getState().selectChannel(target)}
      />
    ),
    [serverEmojis, stickers, user, roles, channels, store],
  );
  return (
    <ForumArea
      key={channel.id}
      channelId={channel.id}
      openPost={forumPost}
      isOwner={ownsServer(server, user)}
      renderContent={renderContent}
      onOpenPost={(post) => shell().openForumPost(post)}
      onBack={() => shell().closeForumPost()}
    />
  );
}
