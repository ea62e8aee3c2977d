import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import './contextMenu.css';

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

/** A menu at the pointer; a click on any item or on the box closes it. */
export function ContextMenu({ x, y, header, label, flipY = false, onClose, children }: ContextMenuProps) {
  const box = useRef<HTMLDivElement>(null);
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
  }, [x, y, flipY, children]);
  const left = x - shift.x;
  return (
    <div
      ref={box}
      className="context-menu"
      role="menu"
      aria-label={header ?? label}
      style={flipY ? { left, bottom: window.innerHeight - y } : { left, top: y - shift.y }}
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
