import type { ReactNode } from 'react';

interface DialogFrameProps {
  /** The dialog's accessible name. */
  label: string;
  /** Classes besides "dialog-box". */
  className?: string;
  onClose: () => void;
  children: ReactNode;
}

/** A dialog box over the dimmed page; a click beside the box closes it. */
export function DialogFrame({ label, className, onClose, children }: DialogFrameProps) {
  return (
    <div className="dialog-overlay" onClick={onClose}>
      <div
        className={className ? `dialog-box ${className}` : 'dialog-box'}
        role="dialog"
        aria-label={label}
        onClick={(event) => event.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}
