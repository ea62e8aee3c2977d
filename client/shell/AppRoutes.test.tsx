import { act, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { sessionStore } from '../core/sessionStore';
import { renderApp } from './testing/renderApp';

const user = { id: 'u-1', username: 'alice' };

function signIn(token: string | null, withUser = true) {
  sessionStore.setState({ token, user: token !== null && withUser ? user : null });
}

afterEach(() => signIn(null));

describe('route guard', () => {
  it.each([
    // path, signed in, where it ends, a text of the view that shows there
    ['/app', false, '/login', 'Willkommen zurück'],
    ['/app', true, '/app', '🚪 Ausloggen'],
    ['/', false, '/login', 'Willkommen zurück'],
    ['/', true, '/app', '🚪 Ausloggen'],
    ['/no/such/deep/path?x=1', false, '/login', 'Willkommen zurück'],
    ['/no/such/deep/path?x=1', true, '/app', '🚪 Ausloggen'],
    ['/login', true, '/login', 'Willkommen zurück'],
    ['/register', true, '/register', 'Account erstellen'],
    ['/forgot-password', false, '/forgot-password', 'Passwort vergessen'],
    ['/reset-password?token=t', true, '/reset-password?token=t', 'Neues Passwort vergeben'],
    ['/invite/abc', false, '/invite/abc', 'Einladung'],
    ['/invite/abc', true, '/invite/abc', 'Einladung'],
  ])('%s signed in: %s → %s', async (path, signedIn, expected, text) => {
    signIn(signedIn ? 'tok-1' : null);

    const app = renderApp(path);

    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(app.location()).toBe(expected);
  });

  it('looks at the token alone: an unreadable stored user still opens the shell', async () => {
    signIn('tok-1', false);

    const app = renderApp('/app');

    expect(await screen.findByText('🚪 Ausloggen')).toBeInTheDocument();
    expect(app.location()).toBe('/app');
  });

  it('signing out on "/app" leads to the sign-in screen without a reload', async () => {
    signIn('tok-1');
    const app = renderApp('/app');
    expect(await screen.findByText('alice')).toBeInTheDocument();

    act(() => screen.getByRole('button', { name: '🚪 Ausloggen' }).click());

    expect(await screen.findByText('Willkommen zurück')).toBeInTheDocument();
    expect(app.location()).toBe('/login');
    expect(sessionStore.getState().token).toBeNull();
  });
});

describe('invite page', () => {
  it('signed out, leads to the sign-in screen with the way back', () => {
    renderApp('/invite/Xy7-q');

    expect(screen.getByText('Xy7-q')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Einloggen' })).toHaveAttribute('href', '/login?redirect=/invite/Xy7-q');
  });

  it('signed in, shows the code and a way into the app instead of a sign-in link', () => {
    signIn('tok-1');
    renderApp('/invite/Xy7-q');

    expect(screen.getByText('Xy7-q')).toBeInTheDocument();
    expect(screen.queryByRole('link', { name: 'Einloggen' })).toBeNull();
    expect(screen.getByRole('link', { name: 'Zur App' })).toHaveAttribute('href', '/app');
  });
});
