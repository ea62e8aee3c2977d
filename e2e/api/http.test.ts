import { existsSync } from 'node:fs';
import { connect } from 'node:net';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { call, METRICS_TOKEN, register, repoRoot, startServer, type TestServer } from './testServer';

let server: TestServer;
beforeAll(async () => {
  server = await startServer([
    '--max-body-bytes=65536',
    '--cors-origins=https://kestrun.invalid,http://localhost:5173',
  ]);
});
afterAll(async () => {
  await server.stop();
});

describe('request handling', () => {
  it.each([
    ['not JSON at all', '{"email": ', 'Die Anfrage enthält kein gültiges JSON.'],
    ['a JSON array', '["email"]', 'Die Anfrage muss ein JSON-Objekt senden.'],
    ['an empty body', '', 'Die Anfrage enthält kein gültiges JSON.'],
  ])('refuses %s with a German error', async (_case, body, error) => {
    const answer = await call(server, 'POST', '/auth/login', body);
    expect(answer.status).toBe(400);
    expect(answer.body).toEqual({ error });
  });

  it('refuses a body over the limit and keeps serving', async () => {
    const answer = await call(server, 'POST', '/auth/register', {
      username: 'gross',
      email: 'g@example.org',
      password: 'x'.repeat(70_000),
    });
    expect(answer.status).toBe(413);
    expect(answer.body).toEqual({ error: 'Die Anfrage ist zu groß.' });
    expect((await call(server, 'GET', '/healthz')).status).toBe(200);
  });

  it('answers unknown paths with 404 and wrong methods with 405', async () => {
    const unknown = await call(server, 'GET', '/gibt-es-nicht');
    expect(unknown.status).toBe(404);
    expect(unknown.body).toEqual({ error: 'Unbekannter Pfad' });
    const wrongMethod = await call(server, 'DELETE', '/auth/login');
    expect(wrongMethod.status).toBe(405);
    expect(wrongMethod.headers.get('allow')).toBe('POST');
  });
});

describe('cross-origin requests', () => {
  it.each(['https://kestrun.invalid', 'http://localhost:5173', 'the public URL'])(
    'admits %s with Authorization and Content-Type',
    async (origin) => {
      const allowed = origin === 'the public URL' ? server.origin : origin;
      const response = await fetch(`${server.origin}/api/users/me`, {
        method: 'OPTIONS',
        headers: {
          Origin: allowed,
          'Access-Control-Request-Method': 'GET',
          'Access-Control-Request-Headers': 'authorization',
        },
      });
      expect(response.status).toBe(204);
      expect(response.headers.get('access-control-allow-origin')).toBe(allowed);
      expect(response.headers.get('access-control-allow-headers')).toBe('Authorization, Content-Type');
    },
  );

  it('does not admit other origins', async () => {
    const response = await fetch(`${server.origin}/api/healthz`, { headers: { Origin: 'https://fremd.example' } });
    expect(response.status).toBe(200);
    expect(response.headers.get('access-control-allow-origin')).toBeNull();
  });
});

describe('operations', () => {
  it('reports health and Prometheus metrics by route and status', async () => {
    expect((await call(server, 'GET', '/healthz')).body).toEqual({ status: 'ok' });
    await call(server, 'POST', '/auth/login', { email: 'niemand@example.org', password: 'egal-egal' });
    const response = await fetch(`${server.origin}/api/metrics`, {
      headers: { Authorization: `Bearer ${METRICS_TOKEN}` },
    });
    expect(response.headers.get('content-type')).toContain('text/plain');
    const text = await response.text();
    expect(text).toMatch(/kestrun_http_requests_total\{route="POST \/api\/auth\/login",status="401"\} [1-9]/);
    expect(text).toMatch(/kestrun_http_request_duration_seconds_count\{route="POST \/api\/auth\/login"\} [1-9]/);
    expect(text).toMatch(/kestrun_open_connections \d+/);
  });

  it('shows the metrics only to whoever holds their token', async () => {
    const table: Array<[Record<string, string>, number]> = [
      [{}, 401],
      [{ Authorization: 'Bearer falsch' }, 401],
      [{ Authorization: `Bearer ${METRICS_TOKEN}x` }, 401],
      [{ Authorization: METRICS_TOKEN }, 401],
    ];
    for (const [headers, status] of table) {
      const response = await fetch(`${server.origin}/api/metrics`, { headers });
      expect(response.status, JSON.stringify(headers)).toBe(status);
      expect(await response.text()).not.toContain('kestrun_http_requests_total');
    }
  });

  it('never writes tokens or passwords into its log', async () => {
    const account = await register(server, 'Quiet');
    await call(server, 'GET', '/users/me', undefined, account.token);
    await fetch(`${server.origin}/reset-password?token=geheimes-token-im-link`);
    expect(server.output()).not.toContain(account.token);
    expect(server.output()).not.toContain(account.password);
    expect(server.output()).not.toContain('geheimes-token-im-link');
  });
});

function rawRequestHead(target: TestServer, rawPath: string): Promise<string> {
  const { hostname, port } = new URL(target.origin);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(port), hostname, () => {
      socket.write(`GET ${rawPath} HTTP/1.1\r\nHost: ${hostname}\r\nConnection: close\r\n\r\n`);
    });
    let answer = '';
    socket.on('data', (chunk) => (answer += chunk.toString()));
    socket.on('end', () => resolve(answer.slice(0, answer.indexOf('\r\n\r\n'))));
    socket.on('error', reject);
  });
}

describe.runIf(existsSync(path.join(repoRoot, 'client/dist/index.html')))('web client', () => {
  it.each(['/', '/login', '/invite/abc123', '/reset-password'])('serves the start page for %s', async (route) => {
    const response = await fetch(`${server.origin}${route}`);
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toBe('text/html; charset=utf-8');
    expect(await response.text()).toContain('<div id="root">');
  });

  it.each([
    '/assets/fehlt.js',
    '/../../etc/passwd',
    '/%2e%2e/%2e%2e/etc/passwd',
    '/assets/..%2f..%2fetc/passwd',
    '/.hidden',
  ])('serves nothing for %s', async (route) => {
    // Sent as written: fetch() would resolve the dots before the server sees them.
    const head = await rawRequestHead(server, route);
    expect(head).toMatch(/^HTTP\/1\.1 404 /);
  });
});

describe('shutdown', () => {
  it('finishes on SIGTERM with exit code 0', async () => {
    const own = await startServer();
    const account = await register(own, 'Stop');
    expect(account.token).toBeTruthy();
    expect(await own.stop()).toBe(0);
  });
});
