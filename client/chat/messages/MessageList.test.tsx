import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Id } from '../../core/records';
import type { Conversation } from './EmptyHistory';
import { MessageList } from './MessageList';
import type { ListMessage } from './messageRows';
import type { RowContext } from './rowContext';
import { WINDOW_PAGE } from './rowWindow';
import { chatMessage, history, me, rowContext } from './testRows';

const ROW_HEIGHT = 50;
const VIEW_HEIGHT = 500;

interface HarnessProps {
  messages: readonly ListMessage[];
  context?: RowContext;
  conversationKey?: string;
  conversation?: Conversation;
  highlighted?: Id | null;
  editing?: { id: Id; text: string } | null;
  onReachTop?: () => void;
}

function Harness({
  messages,
  context,
  conversationKey = 'channel:c-1',
  conversation,
  highlighted = null,
  editing = null,
  onReachTop,
}: HarnessProps) {
  const [stick, setStick] = useState(true);
  return (
    <div className="message-list-frame">
      <MessageList
        messages={messages}
        conversation={conversation ?? { kind: 'channel', name: 'allgemein' }}
        conversationKey={conversationKey}
        unreadCount={null}
        highlightedMessage={highlighted}
        stickToBottom={stick}
        onStickChange={setStick}
        editing={editing}
        context={context ?? sharedContext}
        onReachTop={onReachTop}
      />
    </div>
  );
}

let sharedContext = rowContext();

afterEach(() => {
  sharedContext = rowContext();
  vi.useRealTimers();
});

/** Gives the list a box: every drawn row is 50 px high, the view 500 px. */
function withGeometry(): HTMLElement {
  const list = screen.getByLabelText('Nachrichten');
  Object.defineProperty(list, 'clientHeight', { configurable: true, get: () => VIEW_HEIGHT });
  Object.defineProperty(list, 'scrollHeight', {
    configurable: true,
    get: () => list.querySelectorAll('.chat-message').length * ROW_HEIGHT,
  });
  return list;
}

function scrollTo(list: HTMLElement, top: number) {
  list.scrollTop = top;
  fireEvent.scroll(list);
}

const drawnIds = () => [...document.querySelectorAll('.chat-message')].map((row) => row.id);

describe('rows', () => {
  it('show author, time, edit and pin marks, and group follow-ups without a header', () => {
    render(
      <Harness
        messages={[chatMessage('m-1', 0, { edited_at: '2026-03-05T10:01:00Z', pinned: true }), chatMessage('m-2', 4)]}
      />,
    );
    const first = document.getElementById('msg-m-1') as HTMLElement;
    const second = document.getElementById('msg-m-2') as HTMLElement;
    expect(first).toHaveClass('chat-message');
    expect(first).not.toHaveClass('grouped');
    expect(within(first).getByRole('button', { name: 'bob' })).toBeInTheDocument();
    expect(within(first).getByText('(bearbeitet)')).toBeInTheDocument();
    expect(within(first).getByText('📌')).toBeInTheDocument();
    expect(second).toHaveClass('grouped');
    expect(second.querySelector('.msg-time-small')).not.toBeNull();
    expect(second.querySelector('.msg-header')).toBeNull();
    expect(screen.getAllByRole('separator').map((divider) => divider.textContent)).toHaveLength(1);
  });

  it('avatar and name open the author profile', async () => {
    const context = rowContext();
    render(<Harness messages={[chatMessage('m-1')]} context={context} />);
    await userEvent.click(screen.getByRole('button', { name: 'Profil von bob' }));
    await userEvent.click(screen.getByRole('button', { name: 'bob' }));
    expect(context.actions.openProfile).toHaveBeenCalledTimes(2);
    expect(context.actions.openProfile).toHaveBeenCalledWith('u-bob');
  });

  it('an author outside the member list is drawn from the message, one without a name as "?"', () => {
    render(
      <Harness
        messages={[
          chatMessage('m-1', 0, { user_id: 'u-gone', username: 'ghost' }),
          chatMessage('m-2', 10, { user_id: 'u-none', username: '' }),
        ]}
      />,
    );
    expect(within(document.getElementById('msg-m-1') as HTMLElement).getByText('G')).toBeInTheDocument();
    expect(within(document.getElementById('msg-m-2') as HTMLElement).getByText('?')).toBeInTheDocument();
  });

  it('a reply shows the answered author and 80 characters, and jumps when it names the message', async () => {
    const context = rowContext();
    const long = 'x'.repeat(100);
    render(
      <Harness
        context={context}
        messages={[
          chatMessage('m-1', 0, { reply_message: { id: 'm-0', username: 'carl', content: long } }),
          chatMessage('m-2', 10, { reply_message: { username: 'dora', content: 'alt' } }),
        ]}
      />,
    );
    const linked = screen.getByRole('button', { name: /@carl/ });
    expect(linked).toHaveClass('reply-preview');
    expect(linked.textContent).toBe(`↩@carl${'x'.repeat(80)}`);
    await userEvent.click(linked);
    expect(context.actions.jumpToReply).toHaveBeenCalledWith('m-0');
    expect(screen.queryByRole('button', { name: /@dora/ })).toBeNull();
    expect(screen.getByText('@dora').closest('.reply-preview')).not.toBeNull();
  });

  it('hover actions offer edit and delete only on own messages, delete also to the owner', () => {
    const { rerender } = render(
      <Harness messages={[chatMessage('m-1'), chatMessage('m-2', 10, { user_id: me.id })]} />,
    );
    const titles = (id: string) => {
      fireEvent.mouseEnter(document.getElementById(id) as HTMLElement);
      return [...document.querySelectorAll('.msg-hover-actions button')].map((button) => button.getAttribute('title'));
    };
    expect(titles('msg-m-1')).toEqual(['Reaktion', 'Antworten']);
    expect(titles('msg-m-2')).toEqual(['Reaktion', 'Antworten', 'Bearbeiten', 'Löschen']);
    sharedContext = rowContext({ isOwner: true });
    rerender(<Harness messages={[chatMessage('m-1')]} />);
    expect(titles('msg-m-1')).toEqual(['Reaktion', 'Antworten', 'Löschen']);
  });

  it('editing shows the input with its hint; Enter saves and Escape cancels', async () => {
    const context = rowContext();
    render(<Harness messages={[chatMessage('m-1')]} context={context} editing={{ id: 'm-1', text: 'neu' }} />);
    expect(screen.getByText('Enter speichern · Esc abbrechen')).toBeInTheDocument();
    const input = screen.getByRole('textbox', { name: 'Nachricht bearbeiten' });
    expect(input).toHaveValue('neu');
    await userEvent.type(input, '{Enter}');
    expect(context.actions.saveEdit).toHaveBeenCalledOnce();
    await userEvent.type(input, '{Escape}');
    expect(context.actions.cancelEdit).toHaveBeenCalledOnce();
  });
});

describe('reactions', () => {
  it('mark own reactions, draw known server emojis as images and unknown ones as text', async () => {
    const context = rowContext();
    render(
      <Harness
        context={context}
        messages={[
          chatMessage('m-1', 0, {
            reactions: [
              { emoji: '👍', count: 2, users: ['u-bob', me.id] },
              { emoji: ':party:', count: 1, users: ['u-bob'] },
              { emoji: ':unbekannt:', count: 1, users: ['u-bob'] },
            ],
          }),
        ]}
      />,
    );
    const buttons = [...document.querySelectorAll('.msg-reactions .reaction-btn')];
    expect(buttons.map((button) => button.classList.contains('own'))).toEqual([true, false, false]);
    expect(buttons[1]?.querySelector('img')).toHaveAttribute('alt', ':party:');
    expect(buttons[1]?.querySelector('img')?.getAttribute('src')).toMatch(/\/uploads\/party\.png$/);
    expect(buttons[2]?.textContent).toBe(':unbekannt:1');
    expect(buttons[2]?.querySelector('img')).toBeNull();

    await userEvent.click(buttons[0] as HTMLElement);
    expect(context.actions.react).toHaveBeenCalledWith(expect.objectContaining({ id: 'm-1' }), '👍');
    await userEvent.click(screen.getByRole('button', { name: 'Reaktion hinzufügen' }));
    expect(context.actions.openReactionPicker).toHaveBeenCalledOnce();
  });
});

describe('empty history', () => {
  it.each<[Conversation, string[]]>([
    [{ kind: 'channel', name: 'allgemein' }, ['Willkommen in #allgemein!', 'Dies ist der Anfang von #allgemein.']],
    [
      { kind: 'dm', name: 'bob' },
      ['Willkommen bei deiner Unterhaltung mit @bob!', 'Das ist der Anfang eurer Direktnachrichten.'],
    ],
  ])('%o', (conversation, texts) => {
    render(<Harness messages={[]} conversation={conversation} />);
    for (const text of texts) expect(screen.getByText(text)).toBeInTheDocument();
  });
});

describe('staying at the bottom', () => {
  it('follows new messages while at the end', () => {
    const messages = history(20);
    const { rerender } = render(<Harness messages={messages} />);
    const list = withGeometry();
    scrollTo(list, 500);

    rerender(<Harness messages={[...messages, chatMessage('m-new', 500)]} />);

    expect(list.scrollTop).toBe(21 * ROW_HEIGHT);
    expect(screen.queryByRole('button', { name: '↓ Neue Nachrichten' })).toBeNull();
  });

  it.each([
    [99, false],
    [100, true],
  ])('%i px from the end the button shows: %s', (distance, shown) => {
    render(<Harness messages={history(20)} />);
    const list = withGeometry();
    scrollTo(list, 20 * ROW_HEIGHT - VIEW_HEIGHT - distance);
    expect(screen.queryByRole('button', { name: '↓ Neue Nachrichten' }) !== null).toBe(shown);
  });

  it('scrolled up, new messages do not move the view; the button brings it back to the end', async () => {
    const messages = history(20);
    const { rerender } = render(<Harness messages={messages} />);
    const list = withGeometry();
    scrollTo(list, 300);
    expect(screen.getByRole('button', { name: '↓ Neue Nachrichten' })).toHaveClass('scroll-btn');

    rerender(<Harness messages={[...messages, chatMessage('m-new', 500)]} />);
    expect(list.scrollTop).toBe(300);

    await userEvent.click(screen.getByRole('button', { name: '↓ Neue Nachrichten' }));
    expect(list.scrollTop).toBe(21 * ROW_HEIGHT);
    expect(screen.queryByRole('button', { name: '↓ Neue Nachrichten' })).toBeNull();
  });

  it('opening another conversation follows the bottom again and re-scrolls while content grows', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { rerender } = render(<Harness messages={history(20)} />);
    const list = withGeometry();
    scrollTo(list, 100);
    expect(screen.getByRole('button', { name: '↓ Neue Nachrichten' })).toBeInTheDocument();

    const other = history(30, 100);
    rerender(<Harness messages={other} conversationKey="channel:c-2" />);
    expect(screen.queryByRole('button', { name: '↓ Neue Nachrichten' })).toBeNull();
    expect(list.scrollTop).toBe(30 * ROW_HEIGHT);

    // Content that grows after the switch (pictures, previews) is followed by the scheduled re-scrolls.
    Object.defineProperty(list, 'scrollHeight', { configurable: true, get: () => 2000 });
    act(() => {
      vi.advanceTimersByTime(50);
    });
    expect(list.scrollTop).toBe(2000);
  });
  it('a reader who scrolls up right after opening is not pulled back by a pending re-scroll', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { rerender } = render(<Harness messages={history(20)} />);
    const list = withGeometry();
    rerender(<Harness messages={history(30, 100)} conversationKey="channel:c-2" />);
    expect(list.scrollTop).toBe(30 * ROW_HEIGHT);

    // The scroll event of this move has not been delivered when the re-scroll comes due.
    list.scrollTop = 0;
    act(() => {
      vi.advanceTimersByTime(50);
    });
    expect(list.scrollTop).toBe(0);
    expect(screen.getByRole('button', { name: '↓ Neue Nachrichten' })).toBeInTheDocument();
  });
});

describe('row window', () => {
  it('draws the newest page and grows by a page near the top, keeping the view steady', () => {
    const messages = history(400);
    const { rerender } = render(<Harness messages={messages} />);
    const list = withGeometry();
    expect(drawnIds()).toHaveLength(WINDOW_PAGE);
    expect(drawnIds().at(-1)).toBe('msg-m-399');

    scrollTo(list, 1000);
    expect(drawnIds()).toHaveLength(WINDOW_PAGE);

    scrollTo(list, 100);
    expect(drawnIds()).toHaveLength(2 * WINDOW_PAGE);
    expect(drawnIds()[0]).toBe('msg-m-100');
    // 150 rows (7500 px) were added above: the same content stays in view.
    expect(list.scrollTop).toBe(100 + WINDOW_PAGE * ROW_HEIGHT);

    rerender(<Harness messages={[...messages, chatMessage('m-new', 5000)]} />);
    expect(drawnIds()[0]).toBe('msg-m-100');
    expect(drawnIds()).toHaveLength(2 * WINDOW_PAGE + 1);
  });

  it('asks for messages before the held ones only at the top of all it holds, and keeps its rows', () => {
    const onReachTop = vi.fn();
    const messages = history(200);
    const { rerender } = render(<Harness messages={messages} onReachTop={onReachTop} />);
    const list = withGeometry();
    scrollTo(list, 100);
    expect(drawnIds()).toHaveLength(200);
    expect(onReachTop).not.toHaveBeenCalled();
    scrollTo(list, 1000);
    expect(onReachTop).not.toHaveBeenCalled();

    scrollTo(list, 100);
    expect(onReachTop).toHaveBeenCalledTimes(1);
    const older = Array.from({ length: 50 }, (_, index) => chatMessage(`o-${index}`, index - 100));
    rerender(<Harness messages={[...older, ...messages]} onReachTop={onReachTop} />);
    // The older rows wait above the window until the reader scrolls up to them.
    expect(drawnIds()[0]).toBe('msg-m-0');
    expect(drawnIds()).toHaveLength(200);
  });

  it('the first drawn row names its day even in the middle of a day group', () => {
    const sameDay = Array.from({ length: 200 }, (_, index) => chatMessage(`m-${index}`, index));
    render(<Harness messages={sameDay} />);
    const labels = [...document.querySelectorAll('.date-divider')].map((divider) => divider.textContent);
    expect(labels).toHaveLength(1);
    expect(document.querySelector('.date-divider + .chat-message')?.id).toBe('msg-m-50');
  });

  it('at the bottom keeps one page as messages arrive', () => {
    const messages = history(200);
    const { rerender } = render(<Harness messages={messages} />);
    rerender(<Harness messages={[...messages, chatMessage('m-new', 5000)]} />);
    expect(drawnIds()).toHaveLength(WINDOW_PAGE);
    expect(drawnIds()[0]).toBe('msg-m-51');
    expect(drawnIds().at(-1)).toBe('msg-m-new');
  });

  it('a jump target above the window is drawn with its surroundings', () => {
    render(<Harness messages={history(400)} highlighted="m-10" />);
    expect(document.getElementById('msg-m-10')).toHaveClass('msg-highlight');
    expect(drawnIds()[0]).toBe('msg-m-0');
  });
});
