import { useLayoutEffect, useState, type KeyboardEvent, type ReactNode } from 'react';
import { useDialogFocus } from './useDialogFocus';

/** Space kept between a menu and the window's edge. */
const EDGE_GAP = 4;

interface ContextMenuProps {
  x: number;
  y: number;
  /** Shown above the items and naming the menu; a menu without one is named by `label`. */
  header?: string;
  label?: string;
  /** Opens upwards: the bottom edge at the pointer. */
  flipY?: boolean;
  onClose: () => void;
  children: ReactNode;
}

/**
 * Where the arrow keys, Home and End move the focus among a menu's `count` items from `current` (-1: none
 * has it); the ends wrap around. null for any other key.
 */
export function nextMenuItem(key: string, current: number, count: number): number | null {
  if (count === 0) return null;
  if (key === 'ArrowDown') return current < 0 ? 0 : (current + 1) % count;
  if (key === 'ArrowUp') return current < 0 ? count - 1 : (current - 1 + count) % count;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return null;
}

/**
 * A menu at the pointer; a click on any item or on the box closes it. It takes the focus on its first item,
 * the arrow keys move among the items, Enter chooses, and Escape or Tab closes it and gives the focus back.
 */
export function ContextMenu({ x, y, header, label, flipY = false, onClose, children }: ContextMenuProps) {
  const box = useDialogFocus(onClose);
  // Opened near the right or bottom edge, the menu moves in until all of it is inside the window.
  const [shift, setShift] = useState({ x: 0, y: 0 });
  useLayoutEffect(() => {
    const rect = box.current?.getBoundingClientRect();
    if (!rect) return;
    const overRight = x + rect.width - (window.innerWidth - EDGE_GAP);
    const overBottom = flipY ? 0 : y + rect.height - (window.innerHeight - EDGE_GAP);
    const next = {
      x: Math.min(Math.max(0, overRight), Math.max(0, x - EDGE_GAP)),
      y: Math.min(Math.max(0, overBottom), Math.max(0, y - EDGE_GAP)),
    };
    setShift((current) => (current.x === next.x && current.y === next.y ? current : next));
  }, [box, x, y, flipY, children]);
  const left = x - shift.x;

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Tab') {
      event.preventDefault();
      onClose();
      return;
    }
    const items = Array.from(box.current?.querySelectorAll<HTMLElement>('[role^="menuitem"]') ?? []);
    const next = nextMenuItem(event.key, items.indexOf(document.activeElement as HTMLElement), items.length);
    if (next === null) return;
    event.preventDefault();
    items[next]?.focus();
  };
  return (
    <div
      ref={box}
      className="context-menu"
      role="menu"
      aria-label={header ?? label}
      tabIndex={-1}
      style={flipY ? { left, bottom: window.innerHeight - y } : { left, top: y - shift.y }}
      onClick={(event) => {
        event.stopPropagation();
        onClose();
      }}
      onContextMenu={(event) => event.preventDefault()}
      onKeyDown={onKeyDown}
    >
      {header ? <div className="context-menu-header">{header}</div> : null}
      {children}
    </div>
  );
}

interface MenuItemProps {
  label: string;
  onSelect: () => void;
  danger?: boolean;
  active?: boolean;
}

export function MenuItem({ label, onSelect, danger = false, active = false }: MenuItemProps) {
  return (
    <button
      type="button"
      role="menuitem"
      className={`context-menu-item${danger ? ' danger' : ''}${active ? ' active' : ''}`}
      onClick={onSelect}
    >
      {label}
    </button>
  );
}

export function MenuSection({ label }: { label: string }) {
  return <div className="context-menu-section">{label}</div>;
}

export function MenuDivider() {
  return <div className="context-menu-divider" role="separator" />;
}
