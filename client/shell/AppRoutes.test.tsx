import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SESSION_ENDED_CLOSE } from '../core/gatewayStore';
import { SESSION_ENDED_NOTICE, sessionStore } from '../core/sessionStore';
import { recordRequests } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { renderApp } from './testing/renderApp';

const user = { id: 'u-1', username: 'alice' };

function signIn(token: string | null, withUser = true) {
  sessionStore.setState({ token, user: token !== null && withUser ? user : null });
}

const SHELL_TEXT = 'Wähle einen Kanal oder starte eine Unterhaltung';

// The shell loads its lists and opens the gateway when it mounts; neither leaves the process here.
let restoreBackend: () => void = () => undefined;
beforeEach(() => {
  FakeWebSocket.install();
  restoreBackend = recordRequests(() => ({ status: 200, data: [] })).restore;
});

afterEach(() => {
  signIn(null);
  sessionStore.setState({ ended: false });
  localStorage.clear();
  restoreBackend();
  vi.unstubAllGlobals();
});

describe('route guard', () => {
  it.each([
    // path, signed in, where it ends, a text of the view that shows there
    ['/app', false, '/login', 'Willkommen zurück'],
    ['/app', true, '/app', SHELL_TEXT],
    ['/', false, '/login', 'Willkommen zurück'],
    ['/', true, '/app', SHELL_TEXT],
    ['/no/such/deep/path?x=1', false, '/login', 'Willkommen zurück'],
    ['/no/such/deep/path?x=1', true, '/app', SHELL_TEXT],
    ['/login', true, '/login', 'Willkommen zurück'],
    ['/register', true, '/register', 'Account erstellen'],
    ['/forgot-password', false, '/forgot-password', 'Passwort vergessen'],
    ['/reset-password?token=t', true, '/reset-password?token=t', 'Neues Passwort vergeben'],
    // The stand-in backend answers no server, so the page settles on its failure view.
    ['/invite/abc', false, '/invite/abc', 'Ungültiger oder abgelaufener Invite-Link'],
    ['/invite/abc', true, '/invite/abc', 'Ungültiger oder abgelaufener Invite-Link'],
    ['/channels/s-1/c-1/m-1', false, '/login?redirect=%2Fchannels%2Fs-1%2Fc-1%2Fm-1', 'Willkommen zurück'],
    ['/channels/s-1/c-1/m-1', true, '/app', SHELL_TEXT],
  ])('%s signed in: %s → %s', async (path, signedIn, expected, text) => {
    signIn(signedIn ? 'tok-1' : null);

    const app = await renderApp(path);

    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(app.location()).toBe(expected);
  });

  it('looks at the token alone: an unreadable stored user still opens the shell', async () => {
    signIn('tok-1', false);

    const app = await renderApp('/app');

    expect(await screen.findByText(SHELL_TEXT)).toBeInTheDocument();
    expect(app.location()).toBe('/app');
  });

  it('signing out on "/app" leads to the sign-in screen without a reload', async () => {
    signIn('tok-1');
    const app = await renderApp('/app');
    expect(await screen.findByText('alice')).toBeInTheDocument();

    act(() => screen.getByText('alice').click());
    act(() => screen.getByRole('button', { name: '🚪 Ausloggen' }).click());

    expect(await screen.findByText('Willkommen zurück', {}, { timeout: 10_000 })).toBeInTheDocument();
    expect(app.location()).toBe('/login');
    expect(sessionStore.getState().token).toBeNull();
  });
});

describe('a session the backend ended', () => {
  /** Signed in as a reload finds it: the token in storage, the backend answering with `answer`. */
  function storedSession(answer: Parameters<typeof recordRequests>[0]) {
    restoreBackend();
    restoreBackend = recordRequests(answer).restore;
    sessionStore.getState().login('tok-revoked', user);
  }

  it('a 401 on "/app" leads to the sign-in screen with the notice, not to an empty shell', async () => {
    storedSession(() => ({ status: 401, data: { error: 'Bitte melde dich an.' } }));

    const app = await renderApp('/app');

    expect(await screen.findByText(SESSION_ENDED_NOTICE, {}, { timeout: 10_000 })).toBeInTheDocument();
    expect(app.location()).toBe('/login');
    expect(localStorage.getItem('kestrun_token')).toBeNull();
  });

  it('a 401 elsewhere leads to the sign-in screen too', async () => {
    storedSession((request) =>
      request.url.startsWith('/servers/invite/') ? { status: 401, data: {} } : { status: 200, data: [] },
    );

    const app = await renderApp('/invite/abc');

    expect(await screen.findByText(SESSION_ENDED_NOTICE, {}, { timeout: 10_000 })).toBeInTheDocument();
    expect(app.location()).toBe('/login');
  });

  it('the gateway closing for the ended session leads there as well', async () => {
    storedSession(() => ({ status: 200, data: [] }));
    const app = await renderApp('/app');
    expect(await screen.findByText(SHELL_TEXT)).toBeInTheDocument();

    act(() => FakeWebSocket.latest().closeWith(SESSION_ENDED_CLOSE, 'Deine Sitzung wurde beendet.'));

    expect(await screen.findByText(SESSION_ENDED_NOTICE, {}, { timeout: 10_000 })).toBeInTheDocument();
    expect(app.location()).toBe('/login');
  });

  it('a wrong password at sign-in shows its error and no notice', async () => {
    restoreBackend();
    restoreBackend = recordRequests(() => ({
      status: 401,
      data: { error: 'E-Mail oder Passwort ist falsch.' },
    })).restore;
    await renderApp('/login');

    fireEvent.change(screen.getByPlaceholderText('Email'), { target: { value: 'a@b.de' } });
    fireEvent.change(screen.getByPlaceholderText('Passwort'), { target: { value: 'falsch-falsch' } });
    fireEvent.click(screen.getByRole('button', { name: 'Einloggen' }));

    expect(await screen.findByText('E-Mail oder Passwort ist falsch.')).toBeInTheDocument();
    expect(screen.queryByText(SESSION_ENDED_NOTICE)).toBeNull();
  });
});
