// Push-to-talk while the voice view is open: the flag starts off with every view, and the window's
// keys drive the microphone only while it is on.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { createPushToTalk } from './pushToTalk';

export function usePushToTalk(setMuted: (muted: boolean) => unknown): [boolean, () => void] {
  const [enabled, setEnabled] = useState(false);
  const ptt = useMemo(() => createPushToTalk(setMuted), [setMuted]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => ptt.keyDown(event);
    const onKeyUp = (event: KeyboardEvent) => ptt.keyUp(event);
    // A key released while the window is in the background never comes up here.
    const onBlur = () => ptt.release();
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') ptt.release();
    };
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('keyup', onKeyUp);
    window.addEventListener('blur', onBlur);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('keyup', onKeyUp);
      window.removeEventListener('blur', onBlur);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [ptt]);

  const toggle = useCallback(() => {
    ptt.setEnabled(!ptt.enabled);
    setEnabled(ptt.enabled);
  }, [ptt]);
  return [enabled, toggle];
}
