// Keeps a popover inside the window: it is placed by `placePopover` when it opens and again whenever
// the window or the popover itself changes size. Every popover of the client goes through here.
import { useLayoutEffect, type RefObject } from 'react';
import { placePopover, type AnchorRect, type PopoverAlign, type PopoverSide } from './popoverPlacement';

/**
 * What the popover opens at: a box or point in window coordinates, an element, "parent" for the element
 * the popover sits in (the opener's wrapper), or null for the middle of the window.
 */
export type PopoverAnchor = AnchorRect | RefObject<Element | null> | 'parent' | null;

export interface PopoverOptions {
  side?: PopoverSide;
  align?: PopoverAlign;
  gap?: number;
}

/** A pointer position as an anchor. */
export const pointAnchor = (x: number, y: number): AnchorRect => ({ left: x, top: y, right: x, bottom: y });

function anchorRect(anchor: PopoverAnchor, popover: HTMLElement): AnchorRect | null {
  if (anchor === null) return null;
  if (anchor === 'parent') return popover.parentElement?.getBoundingClientRect() ?? null;
  if ('current' in anchor) return anchor.current?.getBoundingClientRect() ?? null;
  return anchor;
}

function placeNow(popover: HTMLElement, anchor: PopoverAnchor, options: PopoverOptions): void {
  // The caps of an earlier placement come off first, so the popover is measured at its own size.
  popover.style.maxWidth = '';
  popover.style.maxHeight = '';
  popover.style.overflowY = '';
  const box = popover.getBoundingClientRect();
  const placement = placePopover({
    anchor: anchorRect(anchor, popover),
    size: { width: box.width, height: box.height },
    viewport: { width: window.innerWidth, height: window.innerHeight },
    ...options,
  });
  Object.assign(popover.style, {
    position: 'fixed',
    left: `${placement.left}px`,
    top: `${placement.top}px`,
    right: 'auto',
    bottom: 'auto',
  });
  if (box.width > placement.maxWidth) popover.style.maxWidth = `${placement.maxWidth}px`;
  if (box.height > placement.maxHeight) {
    popover.style.maxHeight = `${placement.maxHeight}px`;
    popover.style.overflowY = 'auto';
  }
  popover.dataset.side = placement.side;
}

/**
 * Places the element behind `ref` at `anchor`. The position is written to the element's style, so the
 * component's own style must not set `left`, `top`, `right`, `bottom` or `position`.
 */
export function usePopoverPlacement(
  ref: RefObject<HTMLElement | null>,
  anchor: PopoverAnchor,
  { side = 'below', align = 'start', gap = 0 }: PopoverOptions = {},
): void {
  // A box anchor is compared by its numbers, so a new object with the same box does not place again.
  const box = anchor !== null && typeof anchor === 'object' && !('current' in anchor) ? anchor : null;
  const isBox = box !== null;
  const held = box ? null : anchor;
  const { left, top, right, bottom } = box ?? { left: 0, top: 0, right: 0, bottom: 0 };

  useLayoutEffect(() => {
    const popover = ref.current;
    if (!popover) return;
    const target: PopoverAnchor = isBox ? { left, top, right, bottom } : held;
    const place = () => placeNow(popover, target, { side, align, gap });
    place();
    let frame = 0;
    // A new placement waits for the next frame, so a size change it causes itself is not reported back at once.
    const later = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(place);
    };
    window.addEventListener('resize', later);
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(later);
    observer?.observe(popover);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('resize', later);
      observer?.disconnect();
    };
  }, [ref, isBox, held, left, top, right, bottom, side, align, gap]);
}
