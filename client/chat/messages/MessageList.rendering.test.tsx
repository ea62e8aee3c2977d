import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { MessageList } from './MessageList';
import type { ListMessage } from './messageRows';
import { chatMessage, history, rowContext } from './testRows';

// Counts how often each message's body is drawn.
const drawn = vi.hoisted(() => new Map<string, number>());
vi.mock('../content', () => ({
  MessageBody: ({ message }: { message: ListMessage }) => {
    drawn.set(message.id, (drawn.get(message.id) ?? 0) + 1);
    return <div>{message.content}</div>;
  },
}));

const context = rowContext();

function list(messages: ListMessage[]) {
  return (
    <MessageList
      messages={messages}
      conversation={{ kind: 'channel', name: 'allgemein' }}
      conversationKey="channel:c-1"
      unreadCount={null}
      highlightedMessage={null}
      stickToBottom
      onStickChange={() => undefined}
      editing={null}
      context={context}
    />
  );
}

describe('drawing cost', () => {
  it('a new message draws one new row and none of the held ones again', () => {
    const messages = history(50);
    const { rerender } = render(list(messages));
    drawn.clear();

    rerender(list([...messages, chatMessage('m-new', 1000)]));

    expect([...drawn]).toEqual([['m-new', 1]]);
  });

  it('a changed message is drawn again alone', () => {
    const messages = history(50);
    const { rerender } = render(list(messages));
    drawn.clear();

    rerender(list(messages.map((message) => (message.id === 'm-7' ? { ...message, pinned: true } : message))));

    expect([...drawn]).toEqual([['m-7', 1]]);
  });
});
