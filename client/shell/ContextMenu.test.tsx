import { render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { ContextMenu, MenuItem } from './ContextMenu';

const WIDTH = 200;
const HEIGHT = 150;

afterEach(() => vi.restoreAllMocks());

/** Lays the menu out as a browser would: a box of fixed size where its style puts it. */
function measureMenus() {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const left = parseFloat(this.style.left) || 0;
    const top = this.style.top
      ? parseFloat(this.style.top)
      : window.innerHeight - parseFloat(this.style.bottom) - HEIGHT;
    return DOMRect.fromRect({ x: left, y: top, width: WIDTH, height: HEIGHT });
  });
}

it.each([
  ['in the open', 100, 100, false, { left: '100px', top: '100px' }],
  ['at the right edge', 1000, 100, false, { left: `${window.innerWidth - 4 - WIDTH}px`, top: '100px' }],
  [
    'in the bottom right corner',
    1000,
    700,
    false,
    {
      left: `${window.innerWidth - 4 - WIDTH}px`,
      top: `${window.innerHeight - 4 - HEIGHT}px`,
    },
  ],
  ['opening upwards at the right edge', 1000, 700, true, { left: `${window.innerWidth - 4 - WIDTH}px` }],
])('a menu opened %s stays inside the window', (_where, x, y, flipY, expected) => {
  measureMenus();
  render(
    <ContextMenu x={x} y={y} header="Menü" flipY={flipY} onClose={() => undefined}>
      <MenuItem label="Eintrag" onSelect={() => undefined} />
    </ContextMenu>,
  );
  expect(screen.getByRole('menu', { name: 'Menü' })).toHaveStyle(expected);
});
