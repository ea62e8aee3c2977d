import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { mediaUrl } from '../../core/mediaUrl';
import type { AvailableSticker } from '../../core/records';
import { StickerPicker } from './StickerPicker';
import { groupStickers, stickerToken } from './stickerGroups';

const sticker = (id: string, name: string, server_name: string): AvailableSticker => ({
  id,
  name,
  server_name,
  url: `/uploads/stickers/${id}.png`,
});

const stickers = [
  sticker('1', 'winken', 'Falkenhorst'),
  sticker('2', 'tanzen', 'Bergfried'),
  sticker('3', 'lachen', 'Falkenhorst'),
];

describe('sticker picker', () => {
  it('groups by server in the order the servers first appear', () => {
    expect(groupStickers(stickers).map((group) => [group.serverName, group.stickers.map((s) => s.id)])).toEqual([
      ['Falkenhorst', ['1', '3']],
      ['Bergfried', ['2']],
    ]);
    expect(groupStickers([])).toEqual([]);
  });

  it('writes a sticker as its message text', () => {
    expect(stickerToken({ id: '42', name: 'daumen_hoch' })).toBe('[sticker:42:daumen_hoch]');
  });

  it('shows each server in upper case with its stickers; a click returns the sticker text', () => {
    const onPick = vi.fn();
    render(<StickerPicker stickers={stickers} onPick={onPick} onClose={vi.fn()} />);
    expect(screen.getAllByRole('heading').map((heading) => heading.textContent)).toEqual(['FALKENHORST', 'BERGFRIED']);
    const first = within(screen.getByRole('region', { name: 'Falkenhorst' }));
    expect(first.getAllByRole('button').map((button) => button.textContent)).toEqual(['winken', 'lachen']);
    const lachen = first.getByRole('button', { name: 'lachen' });
    expect(lachen.querySelector('img')).toHaveAttribute('src', mediaUrl('/uploads/stickers/3.png'));
    fireEvent.click(lachen);
    expect(onPick).toHaveBeenCalledExactlyOnceWith('[sticker:3:lachen]');
  });
});
