import { act, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { renderApp } from './testing/renderApp';

let requests: RecordedRequest[];
let restore: () => void;
let answer: (request: RecordedRequest) => FakeAnswer | Promise<FakeAnswer>;

const preview = (memberCount: number): FakeAnswer => ({
  status: 200,
  data: { id: 's-1', name: 'spielrunde', description: '', icon: null, member_count: memberCount },
});

beforeEach(() => {
  FakeWebSocket.install();
  answer = () => preview(2);
  ({ requests, restore } = recordRequests((request) => answer(request)));
});

afterEach(() => {
  restore();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  sessionStore.setState({ token: null, user: null });
});

const signIn = () => sessionStore.setState({ token: 'tok-1', user: { id: 'u-1', username: 'alice' } });

describe('invite page', () => {
  it.each([
    [1, '1 Mitglied'],
    [2, '2 Mitglieder'],
    [0, '0 Mitglieder'],
  ])('a server with %d members shows "%s"', async (count, text) => {
    let answerPreview = () => {};
    const previewHeld = new Promise<void>((resolve) => (answerPreview = resolve));
    answer = () => previewHeld.then(() => preview(count));
    await renderApp('/invite/Xy7-q');

    expect(screen.getByText('Lade Server-Info...')).toBeInTheDocument();
    answerPreview();
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.getByText('spielrunde')).toBeInTheDocument();
    expect(screen.getByText('S')).toBeInTheDocument();
    expect(requests.filter((request) => request.method === 'GET').map((request) => request.url)).toEqual([
      '/servers/invite/Xy7-q',
    ]);
  });

  it('a bad code fails at once; "Zur App" leads on to the sign-in when signed out', async () => {
    answer = () => ({ status: 404, data: { error: 'Ungültiger oder abgelaufener Invite-Link' } });
    const app = await renderApp('/invite/kaputt');

    expect(await screen.findByText('⚠️')).toBeInTheDocument();
    expect(screen.getByText('Ungültiger oder abgelaufener Invite-Link')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Zur App' }));
    expect(app.location()).toBe('/login');
  });

  it('signed out, joining leads to the sign-in with the way back and sends nothing', async () => {
    const app = await renderApp('/invite/Xy7-q');
    expect(await screen.findByText('Du wirst zum Login weitergeleitet')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: 'Server beitreten' }));

    // The sign-in screen is fetched first; the address changes with it.
    await vi.waitFor(() => expect(app.location()).toBe('/login?redirect=/invite/Xy7-q'), { timeout: 10_000 });
    expect(requests.some((request) => request.method === 'POST')).toBe(false);
  });

  it('signed in, joining shows the success and goes to the app 1500 ms later', async () => {
    signIn();
    const app = await renderApp('/invite/Xy7-q');
    expect(await screen.findByText('2 Mitglieder')).toBeInTheDocument();
    expect(screen.queryByText('Du wirst zum Login weitergeleitet')).toBeNull();
    answer = (request) => (request.method === 'POST' ? { status: 200, data: { id: 's-1' } } : preview(2));

    vi.useFakeTimers({ shouldAdvanceTime: true });
    await userEvent.click(screen.getByRole('button', { name: 'Server beitreten' }));

    expect(await screen.findByText('Erfolgreich beigetreten!')).toBeInTheDocument();
    expect(screen.getByText('Weiterleitung...')).toBeInTheDocument();
    expect(requests.find((request) => request.method === 'POST')?.url).toBe('/servers/join/Xy7-q');
    act(() => {
      vi.advanceTimersByTime(1400);
    });
    expect(app.location()).toBe('/invite/Xy7-q');
    act(() => {
      vi.advanceTimersByTime(100);
    });
    expect(app.location()).toBe('/app');
  });

  it.each([
    [
      'the backend text',
      { status: 403, data: { error: 'Du bist von diesem Server gebannt' } },
      'Du bist von diesem Server gebannt',
    ],
    ['the fallback', 'network' as const, 'Fehler beim Beitreten'],
  ])('a failed join shows %s in the failure state', async (_name, reply, text) => {
    signIn();
    await renderApp('/invite/Xy7-q');
    await screen.findByText('2 Mitglieder');
    answer = (request) => (request.method === 'POST' ? reply : preview(2));

    await userEvent.click(screen.getByRole('button', { name: 'Server beitreten' }));

    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Zur App' })).toBeInTheDocument();
  });
});
