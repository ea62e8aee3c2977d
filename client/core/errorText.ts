import { isAxiosError } from 'axios';

/** The backend's German `error` text of a failed request, or the caller's own fallback. */
export function errorText(error: unknown, fallback: string): string {
  if (isAxiosError(error)) {
    const body: unknown = error.response?.data;
    if (body && typeof body === 'object' && 'error' in body) {
      const text = body.error;
      if (typeof text === 'string' && text.trim() !== '') return text;
    }
  }
  return fallback;
}
