import { act, fireEvent, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { renderApp } from '../shell/testing/renderApp';

const alice = { id: 'u-1', username: 'alice' };

let requests: RecordedRequest[];
let restore: () => void;
let answer: (request: RecordedRequest) => FakeAnswer | Promise<FakeAnswer>;

beforeEach(() => {
  // The shell at "/app" opens the gateway; the socket stays inside the process.
  FakeWebSocket.install();
  answer = () => ({ status: 200, data: {} });
  ({ requests, restore } = recordRequests((request) => answer(request)));
});

afterEach(() => {
  restore();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  sessionStore.setState({ token: null, user: null });
});

async function fill(placeholder: string, value: string) {
  await userEvent.type(screen.getByPlaceholderText(placeholder), value);
}

describe('requests that are never sent', () => {
  it('registration with mismatching passwords shows the mismatch and sends nothing', async () => {
    await renderApp('/register');
    await fill('Username', 'alice');
    await fill('Email', 'alice@example.com');
    await fill('Passwort', 'geheim123');
    await fill('Passwort bestätigen', 'geheim124');

    await userEvent.click(screen.getByRole('button', { name: 'Registrieren' }));

    expect(screen.getByRole('alert')).toHaveTextContent('Die Passwörter stimmen nicht überein');
    expect(requests).toEqual([]);
    expect(screen.getByPlaceholderText('Username')).toHaveValue('alice');
  });

  it('reset with mismatching passwords shows its own mismatch text and sends nothing', async () => {
    await renderApp('/reset-password?token=r-1');
    await fill('Neues Passwort', 'geheim123');
    await fill('Passwort bestätigen', 'anders123');

    await userEvent.click(screen.getByRole('button', { name: 'Passwort ändern' }));

    expect(screen.getByRole('alert')).toHaveTextContent('Passwörter stimmen nicht überein');
    expect(screen.getByRole('alert')).not.toHaveTextContent('Die Passwörter');
    expect(requests).toEqual([]);
  });

  it.each([
    ['/reset-password', 'Passwort zurücksetzen'],
    ['/reset-password?token=', 'Passwort zurücksetzen'],
  ])('%s without a token shows the link error and no form', async (path, subtitle) => {
    await renderApp(path);

    expect(screen.getByText(subtitle)).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Kein gültiger Link. Bitte fordere einen neuen über "Passwort vergessen" an.',
    );
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.getByRole('link', { name: 'Zurück zum Login' })).toHaveAttribute('href', '/login');
    expect(requests).toEqual([]);
  });

  it('/confirm-email without a token shows the error at once and sends nothing', async () => {
    await renderApp('/confirm-email');

    expect(screen.getByRole('alert')).toHaveTextContent('Kein gültiger Link.');
    expect(screen.queryByText('Bestätige...')).toBeNull();
    expect(screen.getByRole('link', { name: 'Zum Login' })).toHaveAttribute('href', '/login');
    expect(requests).toEqual([]);
  });

  it('the form refuses an invalid e-mail address without a request', async () => {
    await renderApp('/login');
    await fill('Email', 'keine-adresse');
    await fill('Passwort', 'geheim123');

    await userEvent.click(screen.getByRole('button', { name: 'Einloggen' }));

    expect(requests).toEqual([]);
    expect(screen.getByPlaceholderText('Email')).toBeInvalid();
  });
});

describe('sign-in', () => {
  it.each([
    ['/login', '/app'],
    ['/login?redirect=/invite/abc', '/invite/abc'],
    ['/login?redirect=%2Finvite%2Fabc', '/invite/abc'],
    ['/login?redirect=https://elsewhere.example', '/app'],
    ['/login?redirect=//elsewhere.example/x', '/app'],
    ['/login?redirect=invite/abc', '/app'],
  ])('%s goes to %s after success', async (path, expected) => {
    answer = () => ({ status: 200, data: { token: 'tok-new', user: alice } });
    const app = await renderApp(path);
    await fill('Email', 'alice@example.com');
    await fill('Passwort', 'geheim123');

    await userEvent.click(screen.getByRole('button', { name: 'Einloggen' }));

    await vi.waitFor(() => expect(app.location()).toBe(expected), { timeout: 10_000 });
    // The shell's start-up loads follow the sign-in; it is the only request before them.
    expect(requests.filter((request) => request.url.startsWith('/auth/'))).toHaveLength(1);
    expect(requests[0]).toMatchObject({
      method: 'POST',
      url: '/auth/login',
      json: { email: 'alice@example.com', password: 'geheim123' },
    });
    expect(sessionStore.getState()).toMatchObject({ token: 'tok-new', user: alice });
    expect(localStorage.getItem('kestrun_token')).toBe('tok-new');
  });

  it.each([
    ['the backend error text', { status: 401, data: { error: 'Ungültige Anmeldedaten' } }, 'Ungültige Anmeldedaten'],
    ['the fallback without an error text', { status: 500, data: 'oops' }, 'Fehler beim Login'],
    ['the fallback without any answer', 'network' as const, 'Fehler beim Login'],
  ])('failure shows %s, keeps the inputs and ends the busy state', async (_name, reply, text) => {
    let release!: () => void;
    answer = () => new Promise((resolve) => (release = () => resolve(reply)));
    await renderApp('/login');
    await fill('Email', 'alice@example.com');
    await fill('Passwort', 'falsch123');

    await userEvent.click(screen.getByRole('button', { name: 'Einloggen' }));
    expect(screen.getByRole('button', { name: '...' })).toBeDisabled();
    act(() => release());

    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    expect(screen.getByRole('button', { name: 'Einloggen' })).toBeEnabled();
    expect(screen.getByPlaceholderText('Email')).toHaveValue('alice@example.com');
    expect(sessionStore.getState().token).toBeNull();
  });

  it('a new attempt clears the old error line first', async () => {
    let release!: () => void;
    answer = () => ({ status: 401, data: { error: 'Ungültige Anmeldedaten' } });
    await renderApp('/login');
    await fill('Email', 'alice@example.com');
    await fill('Passwort', 'falsch123');
    await userEvent.click(screen.getByRole('button', { name: 'Einloggen' }));
    expect(await screen.findByRole('alert')).toBeInTheDocument();

    answer = () => new Promise((resolve) => (release = () => resolve({ status: 200, data: {} })));
    await userEvent.click(screen.getByRole('button', { name: 'Einloggen' }));

    expect(screen.queryByRole('alert')).toBeNull();
    act(() => release());
  });
});

describe('registration', () => {
  it('signs in with the answer and opens the app', async () => {
    answer = () => ({ status: 201, data: { token: 'tok-reg', user: alice } });
    const app = await renderApp('/register');
    await fill('Username', 'alice');
    await fill('Email', 'alice@example.com');
    await fill('Passwort', 'geheim123');
    await fill('Passwort bestätigen', 'geheim123');

    await userEvent.click(screen.getByRole('button', { name: 'Registrieren' }));

    await vi.waitFor(() => expect(app.location()).toBe('/app'), { timeout: 10_000 });
    expect(requests[0]).toMatchObject({
      url: '/auth/register',
      json: { username: 'alice', email: 'alice@example.com', password: 'geheim123' },
    });
    expect(JSON.parse(localStorage.getItem('kestrun_user') ?? '')).toEqual(alice);
    expect(await screen.findByText('alice')).toBeInTheDocument();
  });

  it('failure shows the backend text or the registration fallback', async () => {
    answer = () => ({ status: 409, data: {} });
    await renderApp('/register');
    await fill('Username', 'alice');
    await fill('Email', 'alice@example.com');
    await fill('Passwort', 'geheim123');
    await fill('Passwort bestätigen', 'geheim123');

    await userEvent.click(screen.getByRole('button', { name: 'Registrieren' }));

    expect(await screen.findByRole('alert')).toHaveTextContent('Fehler bei der Registrierung');
  });

  it('the eye button shows and hides both password fields and stays out of the tab order', async () => {
    await renderApp('/register');
    const toggle = screen.getByRole('button', { name: 'Passwort anzeigen' });
    const password = screen.getByPlaceholderText('Passwort');
    const confirmation = screen.getByPlaceholderText('Passwort bestätigen');

    expect(toggle).toHaveTextContent('👁️');
    expect(toggle).toHaveAttribute('title', 'Passwort anzeigen');
    expect(toggle).toHaveAttribute('tabindex', '-1');
    expect([password.getAttribute('type'), confirmation.getAttribute('type')]).toEqual(['password', 'password']);

    await userEvent.click(toggle);

    expect(toggle).toHaveTextContent('🙈');
    expect(toggle).toHaveAttribute('title', 'Passwort verbergen');
    expect([password.getAttribute('type'), confirmation.getAttribute('type')]).toEqual(['text', 'text']);
    expect(requests).toEqual([]);
  });
});

describe('forgotten password', () => {
  const sentText =
    'Falls ein Konto mit dieser E-Mail existiert, wurde eine E-Mail mit weiteren Schritten gesendet. Schau auch im Spam-Ordner nach.';

  it('replaces the form by the same text after a success', async () => {
    await renderApp('/forgot-password');
    await fill('Email', 'wer@example.com');

    await userEvent.click(screen.getByRole('button', { name: 'Link senden' }));

    expect(await screen.findByText(sentText)).toBeInTheDocument();
    expect(screen.queryByPlaceholderText('Email')).toBeNull();
    expect(requests[0]).toMatchObject({
      url: '/auth/forgot-password',
      json: { email: 'wer@example.com' },
    });
  });

  it('keeps the form and shows the fallback on failure', async () => {
    answer = () => 'network';
    await renderApp('/forgot-password');
    await fill('Email', 'wer@example.com');

    await userEvent.click(screen.getByRole('button', { name: 'Link senden' }));

    expect(await screen.findByRole('alert')).toHaveTextContent('Fehler beim Senden');
    expect(screen.getByPlaceholderText('Email')).toHaveValue('wer@example.com');
  });
});

describe('password reset', () => {
  function submitNewPassword(password: string) {
    fireEvent.change(screen.getByPlaceholderText('Neues Passwort'), { target: { value: password } });
    fireEvent.change(screen.getByPlaceholderText('Passwort bestätigen'), {
      target: { value: password },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Passwort ändern' }));
  }

  it('sends token and password, then moves to the sign-in screen after 2500 ms', async () => {
    vi.useFakeTimers();
    const app = await renderApp('/reset-password?token=r-42');

    submitNewPassword('neuesPasswort1');
    await act(() => vi.advanceTimersByTimeAsync(0));

    expect(requests[0]).toMatchObject({
      url: '/auth/reset-password',
      json: { token: 'r-42', password: 'neuesPasswort1' },
    });
    expect(
      screen.getByText('Passwort erfolgreich geändert. Du wirst gleich zum Login weitergeleitet...'),
    ).toBeInTheDocument();
    expect(screen.queryByPlaceholderText('Neues Passwort')).toBeNull();

    await act(() => vi.advanceTimersByTimeAsync(2499));
    expect(app.location()).toBe('/reset-password?token=r-42');

    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(app.location()).toBe('/login');
  });

  it('shows the backend error and stays', async () => {
    answer = () => ({ status: 400, data: { error: 'Link abgelaufen' } });
    const app = await renderApp('/reset-password?token=old');

    submitNewPassword('neuesPasswort1');

    expect(await screen.findByRole('alert')).toHaveTextContent('Link abgelaufen');
    expect(screen.getByPlaceholderText('Neues Passwort')).toHaveValue('neuesPasswort1');
    expect(app.location()).toBe('/reset-password?token=old');
  });
});

describe('e-mail confirmation', () => {
  it('sends each distinct token once and shows the success', async () => {
    const success =
      'Deine E-Mail-Adresse wurde erfolgreich geändert. Du kannst dich ab sofort mit der neuen Adresse einloggen.';
    const app = await renderApp('/confirm-email?token=c-1');

    expect(screen.getByText('Bestätige...')).toBeInTheDocument();
    expect(await screen.findByText(success)).toBeInTheDocument();

    app.navigate('/confirm-email?token=c-1&again=1');
    app.navigate('/confirm-email?token=c-2');
    expect(await screen.findByText(success)).toBeInTheDocument();

    expect(requests.map((r) => r.json)).toEqual([{ token: 'c-1' }, { token: 'c-2' }]);
  });

  it('an answer for an older token is not shown for a newer one', async () => {
    const pending: Record<string, () => void> = {};
    answer = (request) =>
      new Promise((resolve) => {
        const token = (request.json as { token: string }).token;
        pending[token] = () =>
          resolve(token === 'old' ? { status: 200 } : { status: 400, data: { error: 'Abgelaufen' } });
      });
    const app = await renderApp('/confirm-email?token=old');
    app.navigate('/confirm-email?token=new');

    act(() => pending.old?.());
    await act(() => Promise.resolve());
    expect(screen.getByText('Bestätige...')).toBeInTheDocument();

    act(() => pending.new?.());
    expect(await screen.findByRole('alert')).toHaveTextContent('Abgelaufen');
  });

  it.each([
    ['the backend error text', { status: 400, data: { error: 'Token ungültig' } }, 'Token ungültig'],
    ['the fallback', { status: 502 }, 'Bestätigung fehlgeschlagen'],
  ])('failure shows %s', async (_name, reply, text) => {
    answer = () => reply;
    await renderApp('/confirm-email?token=c-2');

    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    expect(screen.getByRole('link', { name: 'Zum Login' })).toBeInTheDocument();
  });
});
