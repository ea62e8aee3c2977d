import type { PointerEvent as ReactPointerEvent } from 'react';

export const MIN_PANEL_WIDTH = 160;
export const MAX_PANEL_WIDTH = 480;

export function clampPanelWidth(width: number): number {
  return Math.min(MAX_PANEL_WIDTH, Math.max(MIN_PANEL_WIDTH, Math.round(width)));
}

interface ResizeHandleProps {
  /** The panel's width when the drag starts. */
  width: number;
  /** +1 when dragging to the right widens the panel (sidebar), -1 when dragging to the left does. */
  direction: 1 | -1;
  edge: 'left' | 'right';
  label: string;
  onResize: (width: number) => void;
}

/** A 6 px handle on a panel edge; the width follows the mouse's horizontal travel at once. */
export function ResizeHandle({ width, direction, edge, label, onResize }: ResizeHandleProps) {
  function start(event: ReactPointerEvent) {
    event.preventDefault();
    const startX = event.clientX;
    const body = document.body.style;
    body.cursor = 'col-resize';
    body.userSelect = 'none';
    const move = (moveEvent: PointerEvent) =>
      onResize(clampPanelWidth(width + direction * (moveEvent.clientX - startX)));
    const stop = () => {
      body.cursor = '';
      body.userSelect = '';
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', stop);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', stop);
  }

  return (
    <div
      className={`resize-handle resize-handle-${edge}`}
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      onPointerDown={start}
    />
  );
}
