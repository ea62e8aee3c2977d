// A fenced code block: its text exactly as typed, in a monospace box that scrolls sideways instead of
// wrapping, with a button that copies the code.
import { useEffect, useRef, useState } from 'react';
import './codeBlock.css';

/** How long the button says that the code was copied (or could not be). */
export const COPY_NOTICE_MS = 2000;

type CopyState = 'idle' | 'copied' | 'failed';

const BUTTON_TEXT: Record<CopyState, string> = {
  idle: 'Kopieren',
  copied: 'Kopiert ✓',
  failed: 'Nicht kopiert',
};

/** What a screen reader hears after a press. */
const NOTICE: Record<CopyState, string> = {
  idle: '',
  copied: 'Code kopiert',
  failed: 'Der Code konnte nicht kopiert werden: Der Browser erlaubt keinen Zugriff auf die Zwischenablage.',
};

export function CodeBlock({ text, language }: { text: string; language: string | null }) {
  const [state, setState] = useState<CopyState>('idle');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    let next: CopyState = 'copied';
    try {
      // Without a secure origin the browser offers no clipboard at all.
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(text);
    } catch {
      next = 'failed';
    }
    setState(next);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setState('idle'), COPY_NOTICE_MS);
  };

  return (
    <div className="md-code-frame">
      <div className="md-code-bar">
        <span className="md-code-language">{language ?? ''}</span>
        <button
          type="button"
          className={`md-code-copy${state === 'idle' ? '' : ` ${state}`}`}
          aria-label="Code kopieren"
          onClick={() => void copy()}
        >
          {BUTTON_TEXT[state]}
        </button>
        <span className="md-code-notice" role="status">
          {NOTICE[state]}
        </span>
      </div>
      <pre className="md-pre">
        <code>{text}</code>
      </pre>
    </div>
  );
}
