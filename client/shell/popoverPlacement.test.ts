import { describe, expect, it } from 'vitest';
import { EDGE_GAP_PX, placePopover, type AnchorRect, type PlacementRequest } from './popoverPlacement';

const viewport = { width: 1000, height: 800 };
const size = { width: 300, height: 200 };
const button = (left: number, top: number): AnchorRect => ({ left, top, right: left + 30, bottom: top + 20 });

describe('placePopover', () => {
  it.each<[string, Partial<PlacementRequest>, { left: number; top: number; side: string }]>([
    ['below the anchor where it fits', { anchor: button(100, 100) }, { left: 100, top: 120, side: 'below' }],
    ['with the gap below the anchor', { anchor: button(100, 100), gap: 8 }, { left: 100, top: 128, side: 'below' }],
    [
      'above the anchor when asked',
      { anchor: button(100, 500), side: 'above' },
      { left: 100, top: 300, side: 'above' },
    ],
    ['above when there is no room below', { anchor: button(100, 700) }, { left: 100, top: 500, side: 'above' }],
    [
      'below when asked for above but there is no room',
      { anchor: button(100, 50), side: 'above' },
      { left: 100, top: 70, side: 'below' },
    ],
    // The reaction picker's case: opened from a button close to the right edge.
    [
      'moved in from the right edge',
      { anchor: button(900, 100) },
      { left: 1000 - EDGE_GAP_PX - 300, top: 120, side: 'below' },
    ],
    [
      'ending at the anchor when aligned to its end',
      { anchor: button(500, 100), align: 'end' },
      { left: 230, top: 120, side: 'below' },
    ],
    [
      'moved in from the left edge when aligned to the end',
      { anchor: button(10, 100), align: 'end' },
      { left: EDGE_GAP_PX, top: 120, side: 'below' },
    ],
    [
      'on the roomier side, moved in, when neither side has room',
      { anchor: { left: 100, top: 150, right: 130, bottom: 700 } },
      { left: 100, top: EDGE_GAP_PX, side: 'above' },
    ],
    ['in the middle without an anchor', { anchor: null }, { left: 350, top: 300, side: 'below' }],
  ])('%s', (_name, request, expected) => {
    expect(placePopover({ anchor: null, size, viewport, ...request })).toMatchObject(expected);
  });

  it('a popover larger than the window is capped to it and starts at its corner', () => {
    const placement = placePopover({ anchor: button(50, 50), size: { width: 1200, height: 900 }, viewport });
    expect(placement).toEqual({
      left: EDGE_GAP_PX,
      top: EDGE_GAP_PX,
      side: 'below',
      maxWidth: 1000 - 2 * EDGE_GAP_PX,
      maxHeight: 800 - 2 * EDGE_GAP_PX,
    });
  });

  it('a centred popover in a window narrower than itself keeps its left edge inside', () => {
    const placement = placePopover({
      anchor: null,
      size: { width: 380, height: 500 },
      viewport: { width: 320, height: 600 },
    });
    expect(placement).toMatchObject({ left: EDGE_GAP_PX, top: 50, maxWidth: 320 - 2 * EDGE_GAP_PX });
  });
});
