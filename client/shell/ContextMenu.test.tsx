import { act, render, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { ContextMenu, MenuItem } from './ContextMenu';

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
