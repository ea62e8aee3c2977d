// The state of a save button: idle, saving, or confirming a save for a moment.
import { useCallback, useEffect, useRef, useState } from 'react';

/** How long a save button shows "✓ Gespeichert!". */
export const SAVED_NOTICE_MS = 2000;

export type SavePhase = 'idle' | 'saving' | 'saved';

/**
 * `run` performs one save: it resolves true when the save succeeded. A save while another runs is
 * ignored, so a double click sends one request.
 */
export function useSaveNotice(noticeMs = SAVED_NOTICE_MS): [SavePhase, (save: () => Promise<boolean>) => void] {
  const [phase, setPhase] = useState<SavePhase>('idle');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const busy = useRef(false);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      clearTimeout(timer.current);
    };
  }, []);

  const run = useCallback(
    (save: () => Promise<boolean>) => {
      if (busy.current) return;
      busy.current = true;
      clearTimeout(timer.current);
      setPhase('saving');
      void save().then((succeeded) => {
        busy.current = false;
        if (!alive.current) return;
        setPhase(succeeded ? 'saved' : 'idle');
        if (succeeded) timer.current = setTimeout(() => setPhase('idle'), noticeMs);
      });
    },
    [noticeMs],
  );

  return [phase, run];
}

export function saveLabel(phase: SavePhase, idle: string): string {
  if (phase === 'saving') return 'Speichert...';
  if (phase === 'saved') return '✓ Gespeichert!';
  return idle;
}
