import axios, { type AxiosInstance } from 'axios';
import { config } from './config';

export const TOKEN_KEY = 'kestrun_token';

/**
 * The one REST client of the whole UI. No time-out and no response hook: every failure reaches the
 * calling view, which decides what to show. A 401 is not a sign-out; the session ends only by `logout`.
 */
export const apiClient: AxiosInstance = axios.create({ baseURL: config.apiBaseUrl });

// The token is read from storage on every request rather than from the session store, so a request
// always carries whatever token is stored at the moment it leaves.
apiClient.interceptors.request.use((request) => {
  const token = localStorage.getItem(TOKEN_KEY);
  if (token) {
    request.headers.set('Authorization', `Bearer ${token}`);
  } else {
    request.headers.delete('Authorization');
  }
  return request;
});
