import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { BUILT_IN_EMOJI_SETS, EmojiPicker } from './EmojiPicker';

function setUp(openUpwards?: boolean) {
  const onPick = vi.fn();
  const onClose = vi.fn();
  render(
    <div>
      <button type="button">draußen</button>
      <EmojiPicker onPick={onPick} onClose={onClose} openUpwards={openUpwards} />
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

  it.each([
    [true, true],
    [false, false],
    [undefined, false],
  ])('openUpwards %s places it above: %s', (openUpwards, above) => {
    setUp(openUpwards);
    expect(screen.getByRole('dialog', { name: 'Emojis' }).classList.contains('emoji-picker-up')).toBe(above);
  });
});
