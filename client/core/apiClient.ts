import axios, { type AxiosInstance } from 'axios';
import { apiPath } from './apiPath';
import { config } from './config';

export const TOKEN_KEY = 'kestrun_token';

/** Told when the backend refuses the stored token: the session ended elsewhere or expired. */
export type SessionRefusedListener = () => void;

let sessionRefused: SessionRefusedListener | null = null;

/** Sets the one listener for refused tokens (the session store, which signs out). */
export function onSessionRefused(listener: SessionRefusedListener | null): void {
  sessionRefused = listener;
}

/**
 * The one REST client of the whole UI. No time-out: every other failure reaches the calling view, which
 * decides what to show. A 401 to a request that carried the stored token also ends the session, since that
 * token will not work again. The screens before sign-in ("/auth/…") are left out: their 401 is a wrong
 * password, which the form shows.
 */
export const apiClient: AxiosInstance = axios.create({ baseURL: config.apiBaseUrl });

/**
 * Options of a change that must reach the backend even when the page is reloaded or closed right after:
 * the browser cancels a pending XMLHttpRequest with its page, but finishes a fetch marked `keepalive`.
 * Only for small bodies (the browser allows 64 KiB in flight this way).
 */
export const OUTLIVES_PAGE = { fetchOptions: { keepalive: true } } as const;

const usualTransport = apiClient.defaults.adapter;
apiClient.defaults.adapter = (request) => {
  const keepalive = (request.fetchOptions as RequestInit | undefined)?.keepalive === true;
  return axios.getAdapter(keepalive ? 'fetch' : usualTransport, request)(request);
};

// The token is read from storage on every request rather than from the session store, so a request
// always carries whatever token is stored at the moment it leaves. A request that names its token itself
// keeps it: the sign-out leaves after the token was forgotten here.
apiClient.interceptors.request.use((request) => {
  if (request.headers.has('Authorization')) return request;
  const token = localStorage.getItem(TOKEN_KEY);
  if (token) {
    request.headers.set('Authorization', `Bearer ${token}`);
  } else {
    request.headers.delete('Authorization');
  }
  return request;
});

apiClient.interceptors.response.use(undefined, (error: Error) => {
  if (axios.isAxiosError(error) && error.response?.status === 401 && !error.config?.url?.startsWith('/auth/')) {
    const token = localStorage.getItem(TOKEN_KEY);
    // Only the token still stored counts: a late answer to an older one, or to a sign-in, ends nothing.
    if (token && error.config?.headers.get('Authorization') === `Bearer ${token}`) sessionRefused?.();
  }
  return Promise.reject(error);
});

/** Ends the session of this token at the backend, so that its connections close on every node. */
export async function signOutAtBackend(token: string): Promise<void> {
  await apiClient.post(apiPath`/auth/logout`, undefined, { headers: { Authorization: `Bearer ${token}` } });
}
