import type { ReactNode } from 'react';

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

/** A menu at the pointer; a click on any item or on the box closes it. */
export function ContextMenu({ x, y, header, label, flipY = false, onClose, children }: ContextMenuProps) {
  return (
    <div
      className="context-menu"
      role="menu"
      aria-label={header ?? label}
      style={flipY ? { left: x, bottom: window.innerHeight - y } : { left: x, top: y }}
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
