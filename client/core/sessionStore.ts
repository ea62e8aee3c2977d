import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { onSessionRefused, signOutAtBackend, TOKEN_KEY } from './apiClient';
import type { User } from './records';

export const USER_KEY = 'kestrun_user';

export type SignOutListener = () => void;

/** What the sign-in screen tells a user whose session ended without their signing out. */
export const SESSION_ENDED_NOTICE = 'Deine Sitzung ist abgelaufen oder wurde beendet. Bitte melde dich erneut an.';

export interface SessionState {
  token: string | null;
  user: User | null;
  /** The last session was ended by the backend (expired, signed out elsewhere, password reset). */
  ended: boolean;
  /** Stores the session and makes it current. Also used to keep the stored user in step with the backend. */
  login: (token: string, user: User) => void;
  /** Ends the session: forgets token and user, tells every sign-out listener and the backend. */
  logout: () => void;
  /** Signs out as `logout` does after the backend refused the token, and keeps `ended` set for the notice. */
  endSession: () => void;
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

export interface SessionStoreOptions {
  /** Ends the token's session at the backend; a failure there does not keep anyone signed in. */
  signOutAtBackend?: (token: string) => Promise<void>;
}

export function createSessionStore(
  storage: Storage = localStorage,
  options: SessionStoreOptions = {},
): StoreApi<SessionState> {
  const listeners = new Set<SignOutListener>();

  return createStore<SessionState>()((set, get) => {
    function signOut(ended: boolean): void {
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
      set({ token: null, user: null, ended });
    }

    return {
      ...readStoredSession(storage),
      ended: false,

      login(token, user) {
        storage.setItem(TOKEN_KEY, token);
        storage.setItem(USER_KEY, JSON.stringify(user));
        set({ token, user, ended: false });
      },

      logout() {
        const { token } = get();
        signOut(false);
        if (token && options.signOutAtBackend) {
          options.signOutAtBackend(token).catch((error: unknown) => {
            console.error('[Store] the backend did not end the session', error);
          });
        }
      },

      endSession() {
        // Many requests may fail with the same token; the first ends the session, the others find it over.
        if (get().token === null && storage.getItem(TOKEN_KEY) === null) return;
        signOut(true);
      },

      onSignOut(listener) {
        listeners.add(listener);
        return () => {
          listeners.delete(listener);
        };
      },
    };
  });
}

export const sessionStore = createSessionStore(localStorage, { signOutAtBackend });

// A token the backend refuses will not work again: the user signs in anew instead of seeing an empty app.
onSessionRefused(() => sessionStore.getState().endSession());

export function useSessionStore<T>(selector: (state: SessionState) => T): T {
  return useStore(sessionStore, selector);
}

/** Stores the own record as the backend answered it, over the one the session holds. */
export function storeOwnUser(answer: Partial<User>): void {
  const { token, user, login } = sessionStore.getState();
  if (!token || !user) return;
  login(token, { ...user, ...answer });
}
