import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from './records';
import { createSessionStore } from './sessionStore';

const alice: User = { id: 'u-1', username: 'alice', status: 'online', avatar: null };

describe('session start-up', () => {
  it.each([
    ['nothing stored', null, null, null, null],
    ['token and user stored', 'tok-1', JSON.stringify(alice), 'tok-1', alice],
    ['empty token counts as none', '', JSON.stringify(alice), null, alice],
    ['unparsable user counts as none, session stays', 'tok-1', '{"id": "u-1"', 'tok-1', null],
    ['user that is not an object counts as none', 'tok-1', '"alice"', 'tok-1', null],
    ['user stored as JSON null', 'tok-1', 'null', 'tok-1', null],
  ])('%s', (_name, storedToken, storedUser, token, user) => {
    if (storedToken !== null) localStorage.setItem('kestrun_token', storedToken);
    if (storedUser !== null) localStorage.setItem('kestrun_user', storedUser);

    const state = createSessionStore(localStorage).getState();

    expect(state.token).toBe(token);
    expect(state.user).toEqual(user);
  });
});

describe('login and logout', () => {
  beforeEach(() => {
    localStorage.setItem('kestrun_layout', '{"accentColor":"#5865f2"}');
    localStorage.setItem('kestrun_video_settings', '{"preset":"720p30"}');
  });

  it('login stores token and user and makes them current', () => {
    const store = createSessionStore(localStorage);

    store.getState().login('tok-9', alice);

    expect(localStorage.getItem('kestrun_token')).toBe('tok-9');
    expect(JSON.parse(localStorage.getItem('kestrun_user') ?? '')).toEqual(alice);
    expect(store.getState()).toMatchObject({ token: 'tok-9', user: alice });
  });

  it('a later login with a merged user replaces the stored copy', () => {
    const store = createSessionStore(localStorage);
    store.getState().login('tok-9', alice);

    store.getState().login('tok-9', { ...alice, custom_status: 'Im Urlaub' });

    expect(JSON.parse(localStorage.getItem('kestrun_user') ?? '')).toMatchObject({
      custom_status: 'Im Urlaub',
    });
    expect(store.getState().user?.custom_status).toBe('Im Urlaub');
  });

  it('logout removes exactly the session keys and clears both fields', () => {
    const store = createSessionStore(localStorage);
    store.getState().login('tok-9', alice);

    store.getState().logout();

    expect(localStorage.getItem('kestrun_token')).toBeNull();
    expect(localStorage.getItem('kestrun_user')).toBeNull();
    expect(localStorage.getItem('kestrun_layout')).toBe('{"accentColor":"#5865f2"}');
    expect(localStorage.getItem('kestrun_video_settings')).toBe('{"preset":"720p30"}');
    expect(store.getState()).toMatchObject({ token: null, user: null });
  });

  it('a fresh store after logout starts signed out', () => {
    createSessionStore(localStorage).getState().login('tok-9', alice);
    createSessionStore(localStorage).getState().logout();

    expect(createSessionStore(localStorage).getState().token).toBeNull();
  });

  it('subscribers see the change of token', () => {
    const store = createSessionStore(localStorage);
    const seen: (string | null)[] = [];
    store.subscribe((state) => seen.push(state.token));

    store.getState().login('tok-9', alice);
    store.getState().logout();

    expect(seen).toEqual(['tok-9', null]);
  });
});

describe('sign-out listeners', () => {
  it('run once per logout, after the keys are gone', () => {
    const store = createSessionStore(localStorage);
    store.getState().login('tok-9', alice);
    const tokenSeenByListener: (string | null)[] = [];
    store.getState().onSignOut(() => tokenSeenByListener.push(localStorage.getItem('kestrun_token')));

    store.getState().logout();

    expect(tokenSeenByListener).toEqual([null]);
  });

  it('a removed listener no longer runs', () => {
    const store = createSessionStore(localStorage);
    const kept = vi.fn();
    const removed = vi.fn();
    store.getState().onSignOut(kept);
    const remove = store.getState().onSignOut(removed);

    remove();
    store.getState().logout();

    expect(kept).toHaveBeenCalledTimes(1);
    expect(removed).not.toHaveBeenCalled();
  });

  it('a failing listener does not stop the others or the sign-out', () => {
    const store = createSessionStore(localStorage);
    store.getState().login('tok-9', alice);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const second = vi.fn();
    store.getState().onSignOut(() => {
      throw new Error('socket already gone');
    });
    store.getState().onSignOut(second);

    store.getState().logout();

    expect(second).toHaveBeenCalledTimes(1);
    expect(store.getState().token).toBeNull();
    expect(console.error).toHaveBeenCalledWith('[Store] sign-out listener failed', expect.any(Error));
  });

  it('listeners of one store are not run by another', () => {
    const first = createSessionStore(localStorage);
    const second = createSessionStore(localStorage);
    const listener = vi.fn();
    first.getState().onSignOut(listener);

    second.getState().logout();

    expect(listener).not.toHaveBeenCalled();
  });
});
