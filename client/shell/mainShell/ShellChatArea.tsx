import { Suspense } from 'react';
import { useStore } from 'zustand';
import { ChatArea } from '../../chat/ChatArea';
import type { ChatStore } from '../../chat/chatStore';
import { lazyView } from '../../core/lazyView';
import type { ShellStore } from '../shellStore';
import { leaveVoice, voice } from './ShellVoice';

// The voice view is fetched with the first voice action, like the voice server's kit.
const VoiceView = lazyView(() => import('../../voice/VoiceView'), 'VoiceView');
// A forum's list and posts come with the first forum channel opened.
const ForumHost = lazyView(() => import('../ForumHost'), 'ForumHost');

/** The chat area, or in its place the voice view of an open voice channel or a selected forum. */
export function ShellChatArea({ shell: store, chat }: { shell: ShellStore; chat: ChatStore }) {
  const activeVoiceChannel = useStore(store, (state) => state.activeVoiceChannel);
  const forum = useStore(store, (state) => (state.selectedChannel?.type === 'forum' ? state.selectedChannel : null));
  const users = useStore(store, (state) => state.users);
  if (activeVoiceChannel) {
    return (
      <Suspense fallback={<section className="chat-area voice-view" />}>
        <VoiceView
          key={activeVoiceChannel.id}
          voice={voice}
          channel={activeVoiceChannel}
          serverUsers={users}
          onLeave={() => leaveVoice(store)}
        />
      </Suspense>
    );
  }
  if (forum) {
    return (
      <Suspense fallback={<section className="chat-area" />}>
        <ForumHost shell={store} channel={forum} />
      </Suspense>
    );
  }
  return <ChatArea host={store} chat={chat} />;
}
