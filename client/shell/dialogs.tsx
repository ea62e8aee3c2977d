// The confirm and prompt dialogs shared by every view. One host above everything else shows one dialog
// at a time; while no host is mounted every request answers false or null at once.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useDialogFocus } from './useDialogFocus';

export interface ConfirmOptions {
  title?: string;
  danger?: boolean;
  confirmLabel?: string;
  cancelLabel?: string;
}

export interface PromptOptions {
  title?: string;
  defaultValue?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  placeholder?: string;
}

interface DialogRequest {
  /** Tells one request's box from the next one's. */
  id: number;
  kind: 'confirm' | 'prompt';
  message: string;
  title: string;
  danger: boolean;
  confirmLabel: string;
  cancelLabel: string;
  defaultValue: string;
  placeholder: string;
  /** true / the text on confirmation; false / null otherwise. */
  settle: (confirmed: boolean, text: string) => void;
}

let show: ((request: DialogRequest) => void) | null = null;
let nextId = 1;

export function confirmDialog(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  return new Promise((resolve) => {
    if (!show) return resolve(false);
    show({
      id: nextId++,
      kind: 'confirm',
      message,
      title: options.title ?? 'Bestätigen',
      danger: options.danger ?? false,
      confirmLabel: options.confirmLabel ?? 'OK',
      cancelLabel: options.cancelLabel ?? 'Abbrechen',
      defaultValue: '',
      placeholder: '',
      settle: (confirmed) => resolve(confirmed),
    });
  });
}

export function promptDialog(message: string, options: PromptOptions = {}): Promise<string | null> {
  return new Promise((resolve) => {
    if (!show) return resolve(null);
    show({
      id: nextId++,
      kind: 'prompt',
      message,
      title: options.title ?? 'Eingabe',
      danger: false,
      confirmLabel: options.confirmLabel ?? 'OK',
      cancelLabel: options.cancelLabel ?? 'Abbrechen',
      defaultValue: options.defaultValue ?? '',
      placeholder: options.placeholder ?? '',
      settle: (confirmed, text) => resolve(confirmed ? text : null),
    });
  });
}

export function DialogHost() {
  const [request, setRequest] = useState<DialogRequest | null>(null);
  const [text, setText] = useState('');
  const current = useRef<DialogRequest | null>(null);

  useEffect(() => {
    const own = (next: DialogRequest) => {
      // A new request replaces the shown one, which counts as cancelled.
      current.current?.settle(false, '');
      current.current = next;
      setText(next.defaultValue);
      setRequest(next);
    };
    show = own;
    return () => {
      if (show === own) show = null;
      current.current?.settle(false, '');
      current.current = null;
    };
  }, []);

  if (!request) return null;

  const finish = (confirmed: boolean) => {
    if (current.current !== request) return;
    current.current = null;
    setRequest(null);
    request.settle(confirmed, text);
  };
  return <DialogBox key={request.id} request={request} text={text} onText={setText} finish={finish} />;
}

interface DialogBoxProps {
  request: DialogRequest;
  text: string;
  onText: (text: string) => void;
  finish: (confirmed: boolean) => void;
}

function DialogBox({ request, text, onText, finish }: DialogBoxProps) {
  const box = useDialogFocus(() => finish(false));
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && !(event.target instanceof HTMLButtonElement)) {
      event.preventDefault();
      finish(true);
    }
  };

  return (
    <div className="dialog-overlay" onMouseDown={(event) => event.target === event.currentTarget && finish(false)}>
      <div
        ref={box}
        className="dialog-box"
        role="dialog"
        aria-modal="true"
        aria-label={request.title}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <h3 className="dialog-title">{request.title}</h3>
        <p className="dialog-message">{request.message}</p>
        {request.kind === 'prompt' ? (
          <input
            className="dialog-input"
            autoFocus
            value={text}
            placeholder={request.placeholder}
            aria-label={request.title}
            onChange={(event) => onText(event.target.value)}
          />
        ) : null}
        <div className="dialog-buttons">
          <button type="button" className="button-secondary" onClick={() => finish(false)}>
            {request.cancelLabel}
          </button>
          <button
            type="button"
            className={request.danger ? 'button-danger' : 'button-primary'}
            autoFocus={request.kind === 'confirm'}
            onClick={() => finish(true)}
          >
            {request.confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
