import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { TOKEN_KEY } from './apiClient';
import type { User } from './records';

export const USER_KEY = 'kestrun_user';

export type SignOutListener = () => void;

export interface SessionState {
  token: string | null;
  user: User | null;
  /** Stores the session and makes it current. Also used to keep the stored user in step with the backend. */
  login: (token: string, user: User) => void;
  /** Ends the session: forgets token and user and tells every sign-out listener. */
  logout: () => void;
  /**
   * Registers work that must happen at sign-out (closing the gateway for good, emptying unread state).
   * Returns a function that removes the listener again.
   */
  onSignOut: (listener: SignOutListener) => () => void;
}

/** The session as it was stored by an earlier run; unreadable parts count as absent. */
export function readStoredSession(storage: Storage): Pick<SessionState, 'token' | 'user'> {
  const token = storage.getItem(TOKEN_KEY) || null;
  return { token, user: parseUser(storage.getItem(USER_KEY)) };
}

function parseUser(text: string | null): User | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as User) : null;
  } catch {
    return null;
  }
}

export function createSessionStore(storage: Storage = localStorage): StoreApi<SessionState> {
  const listeners = new Set<SignOutListener>();

  return createStore<SessionState>()((set) => ({
    ...readStoredSession(storage),

    login(token, user) {
      storage.setItem(TOKEN_KEY, token);
      storage.setItem(USER_KEY, JSON.stringify(user));
      set({ token, user });
    },

    logout() {
      storage.removeItem(TOKEN_KEY);
      storage.removeItem(USER_KEY);
      // Every listener runs even when one of them fails: a half sign-out would leave the old token in use.
      for (const listener of [...listeners]) {
        try {
          listener();
        } catch (error) {
          console.error('[Store] sign-out listener failed', error);
        }
      }
      set({ token: null, user: null });
    },

    onSignOut(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  }));
}

export const sessionStore = createSessionStore();

export function useSessionStore<T>(selector: (state: SessionState) => T): T {
  return useStore(sessionStore, selector);
}

/** Stores the own record as the backend answered it, over the one the session holds. */
export function storeOwnUser(answer: Partial<User>): void {
  const { token, user, login } = sessionStore.getState();
  if (!token || !user) return;
  login(token, { ...user, ...answer });
}
