import { AxiosError } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from './apiClient';
import { gatewayStore, RECONNECT_DELAY_MS, SESSION_ENDED_CLOSE } from './gatewayStore';
import { sessionStore } from './sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from './testing/fakeBackend';
import { FakeWebSocket } from './testing/fakeWebSocket';
import { alice } from './testing/gatewayHarness';

// How the page notices that the backend ended its session: a 401 to the stored token, or the gateway's
// close code for it. Either signs out as "Ausloggen" does and leaves the notice for the sign-in screen.

let requests: RecordedRequest[];
let restore: () => void;
let signOuts: number;
let stopCounting: () => void;

function backend(answer: Parameters<typeof recordRequests>[0]) {
  ({ requests, restore } = recordRequests(answer));
}

/** The state a sign-out leaves: nothing of the session stored or held. */
function expectSignedOut(ended: boolean) {
  expect(localStorage.getItem('kestrun_token')).toBeNull();
  expect(localStorage.getItem('kestrun_user')).toBeNull();
  expect(sessionStore.getState()).toMatchObject({ token: null, user: null, ended });
  expect(signOuts).toBe(1);
}

beforeEach(() => {
  sessionStore.getState().login('tok-1', alice);
  signOuts = 0;
  stopCounting = sessionStore.getState().onSignOut(() => (signOuts += 1));
});

afterEach(() => {
  stopCounting();
  restore?.();
  gatewayStore.getState().disconnect();
  sessionStore.setState({ token: null, user: null, ended: false });
  localStorage.clear();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('a 401 answer', () => {
  it('to a request with the stored token ends the session once, and the caller still sees the failure', async () => {
    backend(() => ({ status: 401, data: { error: 'Bitte melde dich an.' } }));

    const failures = await Promise.all(
      ['/users/me', '/servers', '/friends'].map((path) => apiClient.get(path).catch((error: unknown) => error)),
    );

    failures.forEach((failure) => expect((failure as AxiosError).response?.status).toBe(401));
    expectSignedOut(true);
    // The backend refused the token already: no sign-out request is sent for it.
    expect(requests.map((request) => request.url)).toEqual(['/users/me', '/servers', '/friends']);
  });

  it.each([
    ['a wrong password at sign-in', '/auth/login', 401],
    ['a refusal of rights', '/servers/s-1', 403],
    ['a failure of the backend', '/users/me', 500],
  ])('is told apart from %s, which ends nothing', async (_name, path, status) => {
    backend(() => ({ status, data: { error: 'E-Mail oder Passwort ist falsch.' } }));

    await expect(apiClient.post(path, {})).rejects.toBeInstanceOf(AxiosError);

    expect(sessionStore.getState()).toMatchObject({ token: 'tok-1', ended: false });
    expect(localStorage.getItem('kestrun_token')).toBe('tok-1');
    expect(signOuts).toBe(0);
  });

  it('to a request of an earlier token ends nothing of the session signed in since', async () => {
    let answer: (value: FakeAnswer) => void = () => undefined;
    backend(() => new Promise<FakeAnswer>((resolve) => (answer = resolve)));
    const late = apiClient.get('/users/me').catch(() => undefined);
    await vi.waitFor(() => expect(requests).toHaveLength(1));
    sessionStore.getState().login('tok-2', alice);

    answer({ status: 401, data: {} });
    await late;

    expect(sessionStore.getState()).toMatchObject({ token: 'tok-2', ended: false });
    expect(signOuts).toBe(0);
  });
});

describe('the gateway', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    FakeWebSocket.install();
  });

  it('closed for an ended session signs out and never tries the token again', () => {
    gatewayStore.getState().connect('tok-1');
    const socket = FakeWebSocket.latest();
    socket.accept();
    socket.receive({ type: 'auth_success' });

    socket.closeWith(SESSION_ENDED_CLOSE, 'Deine Sitzung wurde beendet. Bitte melde dich erneut an.');
    vi.advanceTimersByTime(10 * RECONNECT_DELAY_MS);

    expectSignedOut(true);
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(gatewayStore.getState()).toMatchObject({ socket: null, connection: 'closed' });
  });

  it('dropped for any other reason tries again with the same token', () => {
    gatewayStore.getState().connect('tok-1');
    FakeWebSocket.latest().accept();

    FakeWebSocket.latest().closeWith(1011, '');
    vi.advanceTimersByTime(RECONNECT_DELAY_MS);

    expect(FakeWebSocket.instances).toHaveLength(2);
    expect(sessionStore.getState()).toMatchObject({ token: 'tok-1', ended: false });
  });
});

describe('signing out', () => {
  it('ends the session at the backend with the token it had, and leaves no notice', async () => {
    backend(() => ({ status: 200, data: { success: true } }));

    sessionStore.getState().logout();

    await vi.waitFor(() => expect(requests).toHaveLength(1));
    expect(requests[0]).toMatchObject({ method: 'POST', url: '/auth/logout' });
    expect(requests[0]?.headers.get('Authorization')).toBe('Bearer tok-1');
    expectSignedOut(false);
  });

  it('signs out here even when the backend cannot be reached', async () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend(() => 'network');

    sessionStore.getState().logout();

    await vi.waitFor(() => expect(quiet).toHaveBeenCalled());
    expectSignedOut(false);
    quiet.mockRestore();
  });

  it('after an ended session, the next sign-in clears the notice', () => {
    sessionStore.getState().endSession();
    expect(sessionStore.getState().ended).toBe(true);

    sessionStore.getState().login('tok-2', alice);

    expect(sessionStore.getState()).toMatchObject({ token: 'tok-2', ended: false });
  });
});
