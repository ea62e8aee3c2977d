import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { ListMessage } from './messageRows';
import { arrivals, NewMessageAnnouncer, spokenMessage } from './NewMessageAnnouncer';
import { chatMessage, history, me } from './testRows';

const announced = () => screen.getByTestId('message-announcer').textContent;

function announcer(messages: readonly ListMessage[], conversationKey = 'c-1') {
  const view = render(<NewMessageAnnouncer messages={messages} conversationKey={conversationKey} currentUser={me} />);
  return (next: readonly ListMessage[], key = conversationKey) =>
    view.rerender(<NewMessageAnnouncer messages={next} conversationKey={key} currentUser={me} />);
}

describe('spokenMessage', () => {
  it.each([
    [chatMessage('m-1', 0, { content: 'Hallo **ihr**' }), 'bob: Hallo **ihr**'],
    [chatMessage('m-2', 0, { content: ' ', username: 'carla' }), 'carla: Anhang'],
  ])('reads %# as author and text', (message, spoken) => {
    expect(spokenMessage(message)).toBe(spoken);
  });
});

describe('arrivals', () => {
  const shown = history(3);
  it.each([
    ['after the last seen one', [...shown, chatMessage('m-9')], 'm-2', ['m-9']],
    ['none when nothing was seen yet', shown, null, []],
    ['none when only older ones came in front', [...history(2, 10), ...shown], 'm-2', []],
    ['none when the last seen one is gone', history(3, 20), 'm-2', []],
  ])('%s', (_case, next, lastSeen, ids) => {
    expect(arrivals(next, lastSeen).map((message) => message.id)).toEqual(ids);
  });
});

describe('the message announcer', () => {
  it('is a polite live region that says nothing about the history it opens with', () => {
    announcer(history(5));
    const region = screen.getByTestId('message-announcer');
    expect(region).toHaveAttribute('aria-live', 'polite');
    expect(announced()).toBe('');
  });

  it('says nothing when the history arrives after the conversation opened empty', () => {
    const update = announcer([]);
    update(history(5));
    expect(announced()).toBe('');
  });

  it('reads out a message that arrives, then the next one in its place', () => {
    const shown = history(2);
    const update = announcer(shown);
    const first = [...shown, chatMessage('m-7', 30, { content: 'Wer kommt mit?' })];
    update(first);
    expect(announced()).toBe('bob: Wer kommt mit?');
    update([...first, chatMessage('m-8', 31, { username: 'carla', user_id: 'u-carla', content: 'Ich!' })]);
    expect(announced()).toBe('carla: Ich!');
  });

  it('reads out the same words twice as a new element', () => {
    const shown = history(1);
    const update = announcer(shown);
    const once = [...shown, chatMessage('m-7', 30, { content: 'Ja' })];
    update(once);
    const element = screen.getByText('bob: Ja');
    update([...once, chatMessage('m-8', 31, { content: 'Ja' })]);
    expect(screen.getByText('bob: Ja')).not.toBe(element);
  });

  it('leaves out the reader’s own messages and older history loaded in front', () => {
    const shown = history(2, 10);
    const update = announcer(shown);
    update([...shown, chatMessage('m-7', 200, { user_id: me.id, username: me.username, content: 'Von mir' })]);
    expect(announced()).toBe('');
    update([...history(3), ...shown]);
    expect(announced()).toBe('');
  });

  it('reads only the newest three of many that arrive at once', () => {
    const shown = history(1);
    const update = announcer(shown);
    update([...shown, ...history(5, 1)]);
    expect(announced()).toBe(['bob: Text m-3', 'bob: Text m-4', 'bob: Text m-5'].join('\n'));
  });

  it('says nothing when another conversation opens with its history', () => {
    const update = announcer(history(2));
    update([...history(2), chatMessage('m-9', 99, { channel_id: 'c-2' })], 'c-2');
    expect(announced()).toBe('');
  });
});
