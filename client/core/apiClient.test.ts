import { AxiosError, AxiosHeaders, type InternalAxiosRequestConfig } from 'axios';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { apiClient, OUTLIVES_PAGE } from './apiClient';
import { errorText } from './errorText';
import { recordRequests, type RecordedRequest } from './testing/fakeBackend';

describe('apiClient request hook', () => {
  let requests: RecordedRequest[];
  let restore: () => void;

  afterEach(() => restore());

  function respondWith(status: number, data: unknown) {
    ({ requests, restore } = recordRequests(() => ({ status, data })));
  }

  it('sends the stored token as a bearer header', async () => {
    respondWith(200, { ok: true });
    localStorage.setItem('kestrun_token', 'tok-123');

    const answer = await apiClient.get('/users/me');

    expect(answer.data).toEqual({ ok: true });
    expect(requests[0]?.headers.get('Authorization')).toBe('Bearer tok-123');
    expect(requests[0]?.url).toBe('/users/me');
  });

  it.each([
    ['no token stored', null],
    ['empty token stored', ''],
  ])('sends no Authorization header at all with %s', async (_name, stored) => {
    respondWith(200, {});
    if (stored !== null) localStorage.setItem('kestrun_token', stored);

    await apiClient.post('/auth/login', { email: 'a@b.de', password: 'x' });

    expect(requests[0]?.headers.has('Authorization')).toBe(false);
  });

  it('reads the token at the moment of each request', async () => {
    respondWith(200, {});
    localStorage.setItem('kestrun_token', 'first');
    await apiClient.get('/servers');
    localStorage.removeItem('kestrun_token');
    await apiClient.get('/servers');

    expect(requests.map((r) => r.headers.get('Authorization') ?? null)).toEqual(['Bearer first', null]);
  });

  it('sends plain objects as JSON', async () => {
    respondWith(200, {});

    await apiClient.post('/auth/register', { username: 'alice' });

    expect(requests[0]?.headers.get('Content-Type')).toMatch(/^application\/json/);
    expect(JSON.parse(String(requests[0]?.data))).toEqual({ username: 'alice' });
  });

  it('has no time-out', () => {
    expect(apiClient.defaults.timeout ?? 0).toBe(0);
  });

  it('rejects a non-2xx answer with its status and body', async () => {
    respondWith(403, { error: 'Keine Berechtigung' });

    const failure = await apiClient.get('/servers/1').catch((error: unknown) => error);

    expect(failure).toBeInstanceOf(AxiosError);
    expect((failure as AxiosError).response?.status).toBe(403);
    expect((failure as AxiosError).response?.data).toEqual({ error: 'Keine Berechtigung' });
  });
});

describe('errorText', () => {
  const request = { headers: new AxiosHeaders() } as InternalAxiosRequestConfig;
  const failed = (data: unknown) =>
    new AxiosError('failed', 'ERR_BAD_REQUEST', request, null, {
      status: 400,
      statusText: 'Bad Request',
      headers: {},
      config: request,
      data,
    });

  it.each([
    ['backend error text', failed({ error: 'Falsches Passwort' }), 'Falsches Passwort'],
    ['empty error text', failed({ error: '' }), 'Fehler beim Login'],
    ['error field not a text', failed({ error: { code: 1 } }), 'Fehler beim Login'],
    ['body without error', failed({ message: 'nope' }), 'Fehler beim Login'],
    ['body that is plain text', failed('Internal Server Error'), 'Fehler beim Login'],
    ['no answer at all', new AxiosError('Network Error', 'ERR_NETWORK', request), 'Fehler beim Login'],
    ['not a request failure', new TypeError('boom'), 'Fehler beim Login'],
  ])('%s', (_name, error, expected) => {
    expect(errorText(error, 'Fehler beim Login')).toBe(expected);
  });
});

describe('a change that outlives the page', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('goes as a fetch marked keepalive, which the browser finishes after a reload', async () => {
    const sent: Request[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn((request: Request) => {
        sent.push(request);
        return Promise.resolve(new Response('{}', { status: 200, headers: { 'Content-Type': 'application/json' } }));
      }),
    );

    await apiClient.patch('/users/me/settings', { show_online_status: false }, OUTLIVES_PAGE);

    expect(sent).toHaveLength(1);
    expect(sent[0]?.method).toBe('PATCH');
    expect(sent[0]?.keepalive).toBe(true);
    expect(await sent[0]?.json()).toEqual({ show_online_status: false });
  });

  it('every other request keeps the usual transport', async () => {
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    await apiClient.get('/nirgends', { baseURL: 'http://127.0.0.1:1' }).catch(() => undefined);
    expect(fetch).not.toHaveBeenCalled();
  });
});
