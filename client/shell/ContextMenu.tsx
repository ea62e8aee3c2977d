import { type KeyboardEvent, type ReactNode } from 'react';
import './contextMenu.css';
import { useDialogFocus } from './useDialogFocus';
import { pointAnchor, usePopoverPlacement } from './usePopoverPlacement';

interface ContextMenuProps {
  x: number;
  y: number;
  /** Shown above the items and naming the menu; a menu without one is named by `label`. */
  header?: string;
  label?: string;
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
export function ContextMenu({ x, y, header, label, onClose, children }: ContextMenuProps) {
  const box = useDialogFocus(onClose);
  // Below and right of the pointer; above or left of it where the window has no room.
  usePopoverPlacement(box, pointAnchor(x, y));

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
