import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mediaUrl } from '../core/mediaUrl';
import { recordRequests, type FakeAnswer } from '../core/testing/fakeBackend';
import { BUILT_IN_EMOJI_SETS, EmojiPicker, searchEmojis, type EmojiPickerProps } from './EmojiPicker';

let restore = () => {};
afterEach(() => {
  restore();
  vi.restoreAllMocks();
});

function setUp(placement: Pick<EmojiPickerProps, 'side' | 'anchor'> = {}, serverId?: string) {
  const onPick = vi.fn();
  const onClose = vi.fn();
  render(
    <div>
      <button type="button">draußen</button>
      <EmojiPicker onPick={onPick} onClose={onClose} {...placement} serverId={serverId} />
    </div>,
  );
  return { onPick, onClose, user: userEvent.setup() };
}

const grid = () => within(screen.getByRole('tabpanel')).getAllByRole('button');

describe('emoji picker', () => {
  it('offers the built-in sets in order with their sizes', () => {
    expect(BUILT_IN_EMOJI_SETS.map((set) => [set.name, set.emojis.length])).toEqual([
      ['Häufig', 15],
      ['Smileys', 52],
      ['Gesten', 47],
      ['Herzen', 27],
      ['Natur', 39],
      ['Essen', 91],
      ['Aktivitäten', 52],
      ['Reisen', 78],
      ['Symbole', 74],
    ]);
    expect(BUILT_IN_EMOJI_SETS.flatMap((set) => set.emojis).filter((emoji) => emoji.trim() === '')).toEqual([]);
  });

  it('opens on "Häufig"; a tab shows its set, duplicates included; a click returns the emoji', async () => {
    const { onPick, onClose, user } = setUp();
    expect(screen.getAllByRole('tab').map((tab) => tab.textContent)).toEqual(
      BUILT_IN_EMOJI_SETS.map((set) => set.name),
    );
    expect(screen.getByRole('tab', { selected: true })).toHaveTextContent('Häufig');
    expect(grid().map((button) => button.textContent)).toEqual([...(BUILT_IN_EMOJI_SETS[0]?.emojis ?? [])]);

    await user.click(screen.getByRole('tab', { name: 'Natur' }));
    expect(screen.getByRole('tab', { selected: true })).toHaveTextContent('Natur');
    expect(grid().filter((button) => button.textContent === '🌊')).toHaveLength(2);

    await user.click(screen.getByRole('tab', { name: 'Herzen' }));
    await user.click(screen.getByRole('button', { name: '❤️‍🔥' }));
    expect(onPick).toHaveBeenCalledExactlyOnceWith('❤️‍🔥');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('a click outside closes it, a click inside does not', () => {
    const { onClose } = setUp();
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'Essen' }));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole('button', { name: 'draußen' }));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it.each<[string, EmojiPickerProps['side'], number, string, string]>([
    ['above a button low in the window', 'above', 700, 'above', `${700 - 8 - 400}px`],
    ['below a button at the top although above is asked for', 'above', 50, 'below', `${50 + 20 + 8}px`],
    ['below a button in the open by default', undefined, 100, 'below', `${100 + 20 + 8}px`],
    ['above a button at the bottom although below is the default', undefined, 700, 'above', `${700 - 8 - 400}px`],
  ])('opens %s', (_where, side, buttonTop, shownSide, top) => {
    // A picker of 340 × 400 px at a button of 20 px height, in a window of 1024 × 768 px.
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(
      DOMRect.fromRect({ x: 0, y: 0, width: 340, height: 400 }),
    );
    setUp({ side, anchor: { left: 1000, top: buttonTop, right: 1020, bottom: buttonTop + 20 } });
    const picker = screen.getByRole('dialog', { name: 'Emojis' });
    expect(picker.dataset.side).toBe(shownSide);
    // Started at the button's left edge, it is moved in from the right edge of the window.
    expect(picker).toHaveStyle({ position: 'fixed', top, left: `${1024 - 4 - 340}px` });
  });

  it('focuses the search field on open', () => {
    setUp();
    expect(screen.getByPlaceholderText('Emoji suchen...')).toHaveFocus();
  });

  it.each([
    ['a word finds nothing', 'smile', []],
    ['an emoji in two sets is found twice', '👍', ['👍', '👍']],
    ['a heart finds the sequences that start with it', '❤️', ['❤️', '❤️', '❤️‍🔥', '❤️‍🩹']],
    ['a wave is found in each place it stands', '🌊', ['🌊', '🌊']],
  ])('search: %s', (_name, query, found) => {
    expect(searchEmojis(query)).toEqual(found);
  });

  it('while the search holds text the set row is hidden and the grid shows the matches', async () => {
    const { onPick, user } = setUp();
    const search = screen.getByPlaceholderText('Emoji suchen...');
    await user.click(search);
    await user.paste('👍');
    expect(screen.queryByRole('tablist')).toBeNull();
    expect(grid().map((button) => button.textContent)).toEqual(['👍', '👍']);
    await user.click(grid()[1] as HTMLElement);
    expect(onPick).toHaveBeenCalledExactlyOnceWith('👍');

    await user.clear(search);
    expect(screen.getByRole('tab', { selected: true })).toHaveTextContent('Häufig');
  });
});

describe('emoji picker with a server', () => {
  const emojis = [
    { id: 'e1', name: 'party_parrot', url: '/uploads/emojis/e1.gif' },
    { id: 'e2', name: 'kestrel', url: '/uploads/emojis/e2.png' },
  ];

  function answerEmojis(answer: FakeAnswer) {
    const recorded = recordRequests(() => answer);
    restore = recorded.restore;
    return recorded.requests;
  }

  it('loads the server\'s emojis and offers them first as "Server"; a click returns the name between colons', async () => {
    const requests = answerEmojis({ status: 200, data: emojis });
    const { onPick, user } = setUp({}, 's7');
    expect(await screen.findByRole('tab', { name: 'Server' })).toBeInTheDocument();
    expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual(['GET /servers/s7/emojis']);
    expect(screen.getAllByRole('tab').map((tab) => tab.textContent)).toEqual([
      'Server',
      ...BUILT_IN_EMOJI_SETS.map((set) => set.name),
    ]);
    expect(screen.getByRole('tab', { selected: true })).toHaveTextContent('Häufig');

    await user.click(screen.getByRole('tab', { name: 'Server' }));
    const parrot = screen.getByRole('button', { name: ':party_parrot:' });
    expect(parrot).toHaveAttribute('title', ':party_parrot:');
    expect(parrot.querySelector('img')).toHaveAttribute('src', mediaUrl('/uploads/emojis/e1.gif'));
    await user.click(parrot);
    expect(onPick).toHaveBeenCalledExactlyOnceWith(':party_parrot:');
  });

  it("does not search the server's emojis", async () => {
    answerEmojis({ status: 200, data: emojis });
    const { user } = setUp({}, 's7');
    await screen.findByRole('tab', { name: 'Server' });
    await user.type(screen.getByPlaceholderText('Emoji suchen...'), 'kestrel');
    expect(within(screen.getByRole('tabpanel')).queryAllByRole('button')).toEqual([]);
  });

  it.each([
    ['no emojis', { status: 200, data: [] }],
    ['a failed load', { status: 500 }],
  ] as [string, FakeAnswer][])('offers no "Server" set after %s', async (_name, answer) => {
    const requests = answerEmojis(answer);
    setUp({}, 's7');
    await waitFor(() => expect(requests).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.getAllByRole('tab').map((tab) => tab.textContent)).toEqual(
      BUILT_IN_EMOJI_SETS.map((set) => set.name),
    );
  });

  it('asks for no emojis without a server', () => {
    const requests = answerEmojis({ status: 200, data: emojis });
    setUp();
    expect(requests).toEqual([]);
  });
});
