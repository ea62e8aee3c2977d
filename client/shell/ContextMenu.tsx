import { useRef, type ReactNode } from 'react';
import './contextMenu.css';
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

/** A menu at the pointer; a click on any item or on the box closes it. */
export function ContextMenu({ x, y, header, label, onClose, children }: ContextMenuProps) {
  const box = useRef<HTMLDivElement>(null);
  // Below and right of the pointer; above or left of it where the window has no room.
  usePopoverPlacement(box, pointAnchor(x, y));
  return (
    <div
      ref={box}
      className="context-menu"
      role="menu"
      aria-label={header ?? label}
      onClick={(event) => {
        event.stopPropagation();
        onClose();
      }}
      onContextMenu={(event) => event.preventDefault()}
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
