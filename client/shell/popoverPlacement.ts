// Where a popover goes so that all of it stays inside the window: on its preferred side of the anchor
// when it fits there, on the other side when only that one has room, then moved along each axis until
// no edge sticks out. A popover larger than the window is capped to it and scrolls inside.

/** A box in window coordinates; a point is a box of no size. */
export interface AnchorRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface BoxSize {
  width: number;
  height: number;
}

export type PopoverSide = 'below' | 'above';

/** Whether the popover's left edge starts at the anchor's left edge or its right edge ends at the anchor's right. */
export type PopoverAlign = 'start' | 'end';

export interface PlacementRequest {
  /** The anchor's box, or null for a popover centred in the window. */
  anchor: AnchorRect | null;
  size: BoxSize;
  viewport: BoxSize;
  side?: PopoverSide;
  align?: PopoverAlign;
  /** Space between the anchor and the popover. */
  gap?: number;
}

export interface Placement {
  left: number;
  top: number;
  side: PopoverSide;
  /** The most the popover may take up; smaller than its size when the window is smaller. */
  maxWidth: number;
  maxHeight: number;
}

/** Space kept between a popover and the window's edge. */
export const EDGE_GAP_PX = 4;

/** `value` moved into [low, high]; `low` wins when the range is empty. */
function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

export function placePopover(request: PlacementRequest): Placement {
  const { anchor, size, viewport, side = 'below', align = 'start', gap = 0 } = request;
  const maxWidth = Math.max(0, viewport.width - 2 * EDGE_GAP_PX);
  const maxHeight = Math.max(0, viewport.height - 2 * EDGE_GAP_PX);
  const width = Math.min(size.width, maxWidth);
  const height = Math.min(size.height, maxHeight);
  const lowestTop = viewport.height - EDGE_GAP_PX - height;
  const lowestLeft = viewport.width - EDGE_GAP_PX - width;

  if (anchor === null) {
    return {
      left: clamp((viewport.width - width) / 2, EDGE_GAP_PX, lowestLeft),
      top: clamp((viewport.height - height) / 2, EDGE_GAP_PX, lowestTop),
      side,
      maxWidth,
      maxHeight,
    };
  }

  const room: Record<PopoverSide, number> = {
    below: viewport.height - EDGE_GAP_PX - (anchor.bottom + gap),
    above: anchor.top - gap - EDGE_GAP_PX,
  };
  const other: PopoverSide = side === 'below' ? 'above' : 'below';
  let shownSide = side;
  if (height > room[side] && (height <= room[other] || room[other] > room[side])) shownSide = other;
  const top = shownSide === 'below' ? anchor.bottom + gap : anchor.top - gap - height;
  const left = align === 'start' ? anchor.left : anchor.right - width;

  return {
    left: clamp(left, EDGE_GAP_PX, lowestLeft),
    top: clamp(top, EDGE_GAP_PX, lowestTop),
    side: shownSide,
    maxWidth,
    maxHeight,
  };
}
