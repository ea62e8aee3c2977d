import type { ReactNode } from 'react';

interface ContextMenuProps {
  x: number;
  y: number;
  header: string;
  onClose: () => void;
  children: ReactNode;
}

/** A menu at the pointer; a click on any item or on the box closes it. */
export function ContextMenu({ x, y, header, onClose, children }: ContextMenuProps) {
  return (
    <div
      className="context-menu"
      role="menu"
      aria-label={header}
      style={{ left: x, top: y }}
      onClick={(event) => {
        event.stopPropagation();
        onClose();
      }}
      onContextMenu={(event) => event.preventDefault()}
    >
      <div className="context-menu-header">{header}</div>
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
