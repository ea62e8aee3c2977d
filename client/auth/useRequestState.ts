import { useCallback, useState } from 'react';
import { errorText } from '../core/errorText';

/** Busy flag and error line of a form that sends one request at a time. */
export function useRequestState() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  /** Clears the error line, runs `request` while busy and shows its failure with `fallback`. */
  const run = useCallback(async (request: () => Promise<void>, fallback: string) => {
    setError('');
    setBusy(true);
    try {
      await request();
    } catch (failure) {
      setError(errorText(failure, fallback));
    } finally {
      setBusy(false);
    }
  }, []);

  return { busy, error, setError, run };
}
