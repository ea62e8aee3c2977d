import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ContextMenu, MenuItem, nextMenuItem } from './ContextMenu';

const WIDTH = 200;
const HEIGHT = 150;
const WINDOW = { width: window.innerWidth, height: window.innerHeight };

afterEach(() => {
  vi.restoreAllMocks();
  Object.assign(window, { innerWidth: WINDOW.width, innerHeight: WINDOW.height });
});

/** Lays the menu out as a browser would: a box of fixed size. */
function measureMenus() {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    return DOMRect.fromRect({
      x: parseFloat(this.style.left) || 0,
      y: parseFloat(this.style.top) || 0,
      width: WIDTH,
      height: HEIGHT,
    });
  });
}

function openMenu(x: number, y: number) {
  measureMenus();
  render(
    <ContextMenu x={x} y={y} header="Menü" onClose={() => undefined}>
      <MenuItem label="Eintrag" onSelect={() => undefined} />
    </ContextMenu>,
  );
  return screen.getByRole('menu', { name: 'Menü' });
}

it.each([
  ['in the open', 100, 100, { left: '100px', top: '100px' }],
  ['at the right edge', 1000, 100, { left: `${window.innerWidth - 4 - WIDTH}px`, top: '100px' }],
  [
    'in the bottom right corner, opening upwards',
    1000,
    700,
    { left: `${window.innerWidth - 4 - WIDTH}px`, top: `${700 - HEIGHT}px` },
  ],
  [
    'at the bottom left, opening upwards',
    10,
    window.innerHeight - 20,
    { left: '10px', top: `${window.innerHeight - 20 - HEIGHT}px` },
  ],
  ['at the top left corner', 0, 0, { left: '4px', top: '4px' }],
])('a menu opened %s stays inside the window', (_where, x, y, expected) => {
  expect(openMenu(x, y)).toHaveStyle({ position: 'fixed', ...expected });
});

it('a menu moves back inside when the window gets smaller', async () => {
  const menu = openMenu(600, 300);
  expect(menu).toHaveStyle({ left: '600px', top: '300px' });

  Object.assign(window, { innerWidth: 500, innerHeight: 400 });
  act(() => {
    window.dispatchEvent(new Event('resize'));
  });

  await waitFor(() => expect(menu).toHaveStyle({ left: `${500 - 4 - WIDTH}px`, top: `${300 - HEIGHT}px` }));
});

it.each([
  ['ArrowDown', -1, 0],
  ['ArrowDown', 0, 1],
  ['ArrowDown', 2, 0],
  ['ArrowUp', -1, 2],
  ['ArrowUp', 1, 0],
  ['ArrowUp', 0, 2],
  ['Home', 2, 0],
  ['End', 0, 2],
  ['a', 1, null],
  ['Enter', 1, null],
])('%s from item %i of three moves to %s', (key, current, expected) => {
  expect(nextMenuItem(key, current, 3)).toBe(expected);
});

it('moves nowhere in a menu without items', () => {
  expect(nextMenuItem('ArrowDown', -1, 0)).toBeNull();
});

describe('a menu on the keyboard', () => {
  function MenuWithOpener({ onSelect }: { onSelect: (label: string) => void }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          Öffnen
        </button>
        {open ? (
          <ContextMenu x={0} y={0} header="Aktionen" onClose={() => setOpen(false)}>
            {['Antworten', 'Kopieren', 'Löschen'].map((label) => (
              <MenuItem key={label} label={label} onSelect={() => onSelect(label)} />
            ))}
          </ContextMenu>
        ) : null}
      </>
    );
  }

  async function openMenu() {
    const onSelect = vi.fn();
    render(<MenuWithOpener onSelect={onSelect} />);
    screen.getByRole('button', { name: 'Öffnen' }).focus();
    await userEvent.keyboard('{Enter}');
    return onSelect;
  }
  const item = (name: string) => screen.getByRole('menuitem', { name });

  it('takes the focus on its first item and walks the items with the arrow keys, Home and End', async () => {
    await openMenu();
    expect(item('Antworten')).toHaveFocus();
    await userEvent.keyboard('{ArrowDown}');
    expect(item('Kopieren')).toHaveFocus();
    await userEvent.keyboard('{End}');
    expect(item('Löschen')).toHaveFocus();
    await userEvent.keyboard('{ArrowDown}');
    expect(item('Antworten')).toHaveFocus();
    await userEvent.keyboard('{ArrowUp}');
    expect(item('Löschen')).toHaveFocus();
    await userEvent.keyboard('{Home}');
    expect(item('Antworten')).toHaveFocus();
  });

  it('chooses the focused item with Enter and closes, giving the focus back', async () => {
    const onSelect = await openMenu();
    await userEvent.keyboard('{ArrowDown}{Enter}');
    expect(onSelect).toHaveBeenCalledExactlyOnceWith('Kopieren');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.getByRole('button', { name: 'Öffnen' })).toHaveFocus();
  });

  it.each(['{Escape}', '{Tab}', '{Shift>}{Tab}{/Shift}'])(
    'closes on %s without choosing and gives the focus back',
    async (keys) => {
      const onSelect = await openMenu();
      await userEvent.keyboard(`{ArrowDown}${keys}`);
      expect(screen.queryByRole('menu')).toBeNull();
      expect(onSelect).not.toHaveBeenCalled();
      expect(screen.getByRole('button', { name: 'Öffnen' })).toHaveFocus();
    },
  );
});
