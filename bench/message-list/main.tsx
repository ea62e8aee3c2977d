// Feeds the client's real message list with the fixture and measures the first render and an append at
// the bottom. The runner reads `window.benchResult`.
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import '../../client/assets/base.css';
import '../../client/chat/chat.css';
import { MessageList } from '../../client/chat/messages/MessageList';
import type { ListMessage } from '../../client/chat/messages/messageRows';
import type { RowContext } from '../../client/chat/messages/rowContext';
import { fixtureHistory, fixtureMessage } from './fixture';

declare global {
  interface Window {
    benchResult?: { firstRenderMs: number; appendMs: number[]; rowsDrawn: number; domNodes: number };
    benchError?: string;
  }
}

const COUNT = Number(new URLSearchParams(location.search).get('count') ?? 10_000);
const APPENDS = 20;
const nothing = () => undefined;

const context: RowContext = {
  currentUser: { id: 'u-me', username: 'me' },
  members: new Map([
    ['u-anna', { id: 'u-anna', username: 'anna' }],
    ['u-ben', { id: 'u-ben', username: 'ben' }],
  ]),
  isOwner: true,
  inChannel: true,
  serverEmojis: [{ id: 'e-1', name: 'party', url: '/bild-1.png' }],
  content: {
    serverEmojis: [{ id: 'e-1', name: 'party', url: '/bild-1.png' }],
    serverStickers: [],
    currentUsername: 'me',
    roles: [],
    channels: [],
    onChannelClick: nothing,
  },
  actions: {
    openProfile: nothing,
    openMenu: nothing,
    openReactionPicker: nothing,
    reply: nothing,
    startEdit: nothing,
    setEditText: nothing,
    saveEdit: nothing,
    cancelEdit: nothing,
    remove: nothing,
    react: nothing,
    vote: () => Promise.resolve(),
    closePoll: nothing,
    jumpToReply: nothing,
  },
};

let append: (message: ListMessage) => void = nothing;

function Bench({ initial }: { initial: ListMessage[] }) {
  const [messages, setMessages] = useState(initial);
  const [stick, setStick] = useState(true);
  append = (message) => setMessages((held) => [...held, message]);
  return (
    <div className="message-list-frame">
      <MessageList
        messages={messages}
        conversation={{ kind: 'channel', name: 'bench' }}
        conversationKey="channel:c-bench"
        unreadCount={null}
        highlightedMessage={null}
        stickToBottom={stick}
        onStickChange={setStick}
        editing={null}
        context={context}
      />
    </div>
  );
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

async function run(): Promise<void> {
  const history = fixtureHistory(COUNT, location.origin);
  const root = createRoot(document.getElementById('frame') as HTMLElement);
  const started = performance.now();
  flushSync(() => root.render(<Bench initial={history} />));
  await nextFrame();
  const firstRenderMs = performance.now() - started;

  const appendMs: number[] = [];
  for (let index = 0; index < APPENDS; index += 1) {
    const message = fixtureMessage(COUNT + index, location.origin);
    const before = performance.now();
    flushSync(() => append(message));
    await nextFrame();
    appendMs.push(performance.now() - before);
  }
  window.benchResult = {
    firstRenderMs,
    appendMs,
    rowsDrawn: document.querySelectorAll('.chat-message').length,
    domNodes: document.getElementsByTagName('*').length,
  };
}

run().catch((error: unknown) => {
  window.benchError = String(error);
});
