import type { ReactNode } from 'react';
import { useDialogFocus } from './useDialogFocus';

interface DialogFrameProps {
  /** The dialog's accessible name. */
  label: string;
  /** Classes besides "dialog-box". */
  className?: string;
  onClose: () => void;
  children: ReactNode;
}

/** A dialog box over the dimmed page; a click beside the box or Escape closes it. */
export function DialogFrame({ label, className, onClose, children }: DialogFrameProps) {
  const box = useDialogFocus(onClose);
  return (
    <div className="dialog-overlay" onClick={onClose}>
      <div
        ref={box}
        className={className ? `dialog-box ${className}` : 'dialog-box'}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        onClick={(event) => event.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}
