import { readFileSync } from 'node:fs';
import net from 'node:net';

import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';

import { GatewayClient } from './gatewayClient';
import { register, startServer, type TestServer } from './testServer';
import { until } from './waits';

// What connections cost before they have said who they are: a time limit for the request header and for
// the gateway's authentication, a bound per client address, and an accept loop that neither spins nor floods
// the log when the process runs out of descriptors.

const portOf = (server: TestServer) => Number(new URL(server.origin).port);

/** Raw TCP connections a test opened, destroyed after it. */
const sockets: net.Socket[] = [];

/** A TCP connection from `localAddress` (another address on Linux loopback) that has connected. */
async function connectFrom(server: TestServer, localAddress = '127.0.0.1'): Promise<net.Socket> {
  const socket = net.connect({ host: '127.0.0.1', port: portOf(server), localAddress });
  sockets.push(socket);
  socket.on('error', () => undefined); // a reset shows as "close", which the tests wait for
  await new Promise<void>((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('error', reject);
  });
  return socket;
}

/** Everything the server sends until it closes the connection, or `undefined` if it does not in time. */
function untilClosed(socket: net.Socket, timeoutMs: number): Promise<string | undefined> {
  return new Promise((resolve) => {
    let received = '';
    socket.on('data', (chunk: Buffer) => (received += chunk.toString()));
    const timer = setTimeout(() => resolve(undefined), timeoutMs);
    socket.once('close', () => {
      clearTimeout(timer);
      resolve(received);
    });
    if (socket.destroyed) {
      clearTimeout(timer);
      resolve(received);
    }
  });
}

/** Reads one whole answer (its header says how long the body is) off a keep-alive connection. */
function nextAnswer(socket: net.Socket, timeoutMs = 5000): Promise<string> {
  return new Promise((resolve, reject) => {
    let received = '';
    const timer = setTimeout(() => reject(new Error(`no complete answer; received: ${received}`)), timeoutMs);
    const onData = (chunk: Buffer) => {
      received += chunk.toString();
      const headerEnd = received.indexOf('\r\n\r\n');
      if (headerEnd < 0) return;
      const length = Number(/content-length: (\d+)/i.exec(received.slice(0, headerEnd))?.[1] ?? 0);
      if (received.length >= headerEnd + 4 + length) {
        clearTimeout(timer);
        socket.off('data', onData);
        resolve(received);
      }
    };
    socket.on('data', onData);
    socket.once('close', () => reject(new Error(`closed; received: ${received}`)));
  });
}

const healthRequest = (keepAlive = false) =>
  `GET /api/healthz HTTP/1.1\r\nHost: kestrun\r\nConnection: ${keepAlive ? 'keep-alive' : 'close'}\r\n\r\n`;

const statusOf = (answer: string | undefined) => Number(/^HTTP\/1\.1 (\d{3})/.exec(answer ?? '')?.[1] ?? 0);

/** GET /api/healthz over a connection of its own from `localAddress`: the status, 0 when none came. */
async function healthFrom(server: TestServer, localAddress: string): Promise<number> {
  const socket = await connectFrom(server, localAddress);
  socket.write(healthRequest());
  return statusOf(await untilClosed(socket, 5000));
}

type Upgrade = { opened: WebSocket } | { status: number } | { failed: string };

/** A WebSocket upgrade from `localAddress`: the open socket, the status it was refused with, or the failure. */
function upgradeFrom(server: TestServer, localAddress: string, headers: Record<string, string> = {}) {
  return new Promise<Upgrade>((resolve) => {
    const socket = new WebSocket(`${server.origin.replace('http', 'ws')}/ws`, { localAddress, headers });
    socket.once('open', () => resolve({ opened: socket }));
    socket.once('unexpected-response', (_request, response) => {
      resolve({ status: response.statusCode ?? 0 });
      socket.terminate();
    });
    socket.once('error', (error) => resolve({ failed: error.message }));
  });
}

const openSockets: WebSocket[] = [];
async function mustOpen(server: TestServer, localAddress: string, headers: Record<string, string> = {}) {
  const upgrade = await upgradeFrom(server, localAddress, headers);
  if (!('opened' in upgrade)) throw new Error(`the upgrade did not open: ${JSON.stringify(upgrade)}`);
  openSockets.push(upgrade.opened);
  return upgrade.opened;
}

/** Waits for the socket's close; its code and reason, or `undefined` when it stays open that long. */
function closeOf(socket: WebSocket, timeoutMs: number) {
  return new Promise<{ code: number; reason: string } | undefined>((resolve) => {
    const timer = setTimeout(() => resolve(undefined), timeoutMs);
    socket.once('close', (code, reason) => {
      clearTimeout(timer);
      resolve({ code, reason: reason.toString() });
    });
  });
}

afterEach(async () => {
  sockets.splice(0).forEach((socket) => socket.destroy());
  openSockets.splice(0).forEach((socket) => socket.terminate());
  // The server gives back their places once it sees them end; the next test starts from none held.
  await new Promise((resolve) => setTimeout(resolve, 200));
});

describe('time limits before a connection has said who it is', () => {
  let server: TestServer;

  beforeAll(async () => {
    server = await startServer(['--header-timeout-ms=1000', '--auth-timeout-ms=1000']);
  });
  afterAll(async () => {
    await server.stop();
  });

  /** Resolves once the header time limit has struck a connection opened now, which says nothing at all. */
  async function pastHeaderLimit(): Promise<void> {
    expect(await untilClosed(await connectFrom(server), 5000)).toBe('');
  }

  it('closes a WebSocket that does not authenticate in time, and keeps one that did', async () => {
    const account = await register(server, 'Zeitig');
    const signedIn = await GatewayClient.signIn(server, account.token);
    const silent = await mustOpen(server, '127.0.0.1');

    const closed = await closeOf(silent, 5000);
    expect(closed).toEqual({
      code: 1008,
      reason: 'Keine Anmeldung in der erlaubten Zeit. Die Verbindung wurde getrennt.',
    });
    // The signed-in one, opened first, outlives the time limit and still answers.
    await signedIn.caughtUp();
    expect(signedIn.closed).toBe(false);
    signedIn.send({ type: 'auth', token: account.token }); // ignored once signed in; the socket stays
    signedIn.close();
  });

  it('closes a connection whose request header dribbles in, before it is complete', async () => {
    const socket = await connectFrom(server);
    socket.write('GET /api/healthz HTTP/1.1\r\nHost: kestrun\r\nX-Langsam: ');
    // One byte every 100 ms: each arrives long before an idle limit would strike, the header never ends.
    const dribble = setInterval(() => socket.writable && socket.write('a'), 100);
    const answer = await untilClosed(socket, 5000);
    clearInterval(dribble);
    expect(answer).toBe(''); // closed, nothing answered
  });

  it('gives a request body longer than the header may take', async () => {
    const socket = await connectFrom(server);
    const body = JSON.stringify({ email: 'niemand@example.org', password: 'falsch-aber-lang' });
    socket.write(
      `POST /api/auth/login HTTP/1.1\r\nHost: kestrun\r\nContent-Type: application/json\r\n` +
        `Content-Length: ${body.length}\r\n\r\n${body.slice(0, 10)}`,
    );
    await pastHeaderLimit();
    socket.write(body.slice(10));
    const answer = await nextAnswer(socket);
    expect(statusOf(answer)).toBe(401);
    expect(answer).toContain('"error"');
  });

  it('closes a connection that says nothing at all', async () => {
    const socket = await connectFrom(server);
    expect(await untilClosed(socket, 5000)).toBe('');
  });

  it('lets a keep-alive connection wait longer between requests than a header may take', async () => {
    const socket = await connectFrom(server);
    socket.write(healthRequest(true));
    expect(statusOf(await nextAnswer(socket))).toBe(200);
    await pastHeaderLimit();
    expect(socket.destroyed).toBe(false);
    socket.write(healthRequest(true));
    expect(statusOf(await nextAnswer(socket))).toBe(200);
  });
});

describe('connections per address that have not authenticated', () => {
  const cap = 4;
  const flooder = '127.0.0.3'; // the suite's own requests come from 127.0.0.1
  let server: TestServer;

  beforeAll(async () => {
    server = await startServer([`--unauthenticated-connections-per-address=${cap}`]);
  });
  afterAll(async () => {
    await server.stop();
  });

  it('refuses connections past the bound while other addresses and health checks are served', async () => {
    const held = await Promise.all(Array.from({ length: cap }, () => connectFrom(server, flooder)));
    const refused = await connectFrom(server, flooder);
    refused.write(healthRequest());
    const answer = await untilClosed(refused, 5000);
    // Turned away at once: the answer is the refusal, unless the close outran it.
    expect(answer).toBeDefined();
    if (answer) {
      expect(statusOf(answer)).toBe(429);
      expect(answer).toContain('Zu viele Verbindungen von deiner Adresse');
    }
    expect(await healthFrom(server, '127.0.0.2')).toBe(200);
    expect(await healthFrom(server, '127.0.0.1')).toBe(200);

    // One held connection ends: its address may open one again.
    held[0]!.destroy();
    await until(async () => (await healthFrom(server, flooder)) === 200, 'the address may connect again');
  });

  it('makes room by closing a keep-alive connection that waits for its next request', async () => {
    // Browsers behind one address keep idle connections open; they give way before anyone is refused.
    const idle = await Promise.all(Array.from({ length: cap }, () => connectFrom(server, flooder)));
    for (const socket of idle) {
      socket.write(healthRequest(true));
      expect(statusOf(await nextAnswer(socket))).toBe(200);
    }
    const closing = idle.map((socket) => untilClosed(socket, 5000));
    expect(await healthFrom(server, flooder)).toBe(200);
    // The longest waiting gave way, the others still answer.
    expect(await closing[0]).toBe('');
    for (const socket of idle.slice(1)) {
      socket.write(healthRequest(true));
      expect(statusOf(await nextAnswer(socket))).toBe(200);
    }
  });

  it('counts a WebSocket until it authenticates', async () => {
    const account = await register(server, 'Zaehler');
    const waiting = await Promise.all(Array.from({ length: cap }, () => mustOpen(server, flooder)));
    const over = await upgradeFrom(server, flooder);
    expect(over).not.toHaveProperty('opened');
    if ('status' in over) expect(over.status).toBe(429);

    // Once one of them has signed in it no longer counts, and another may connect.
    const signing = waiting[0]!;
    const success = new Promise<void>((resolve) =>
      signing.on('message', (data: WebSocket.RawData) => {
        // eslint-disable-next-line @typescript-eslint/no-base-to-string
        if ((JSON.parse(data.toString()) as { type: string }).type === 'auth_success') resolve();
      }),
    );
    signing.send(JSON.stringify({ type: 'auth', token: account.token }));
    await success;
    await mustOpen(server, flooder);
    expect(await upgradeFrom(server, flooder)).not.toHaveProperty('opened');
  });
});

describe('connections behind a trusted proxy', () => {
  const cap = 3;
  let server: TestServer;

  beforeAll(async () => {
    server = await startServer([`--unauthenticated-connections-per-address=${cap}`, '--trusted-proxy=127.0.0.1']);
  });
  afterAll(async () => {
    await server.stop();
  });

  it('counts WebSockets by the client the proxy names, and never the proxy itself', async () => {
    const client = { 'X-Forwarded-For': '198.51.100.7' };
    for (let i = 0; i < cap; i++) await mustOpen(server, '127.0.0.1', client);
    const over = await upgradeFrom(server, '127.0.0.1', client);
    expect(over).toEqual({ status: 429 });
    // Another client behind the same proxy is not affected.
    await mustOpen(server, '127.0.0.1', { 'X-Forwarded-For': '198.51.100.8' });
    // The proxy's own connections carry many clients: more of them than the bound stay open and answer.
    const plain = await Promise.all(Array.from({ length: cap + 2 }, () => connectFrom(server, '127.0.0.1')));
    const answers = plain.map((socket) => {
      socket.write(healthRequest());
      return untilClosed(socket, 5000);
    });
    expect((await Promise.all(answers)).map(statusOf)).toEqual(Array(cap + 2).fill(200));
  });
});

describe('a flood of connections past the descriptor limit', () => {
  const limit = 200;
  let server: TestServer;

  /** CPU seconds the server process has used, from /proc. */
  function cpuSeconds(): number {
    const fields = readFileSync(`/proc/${server.process.pid}/stat`, 'utf8').split(') ')[1]!.split(' ');
    return (Number(fields[11]) + Number(fields[12])) / 100; // utime and stime, in clock ticks
  }

  beforeAll(async () => {
    server = await startServer(['--unauthenticated-connections-per-address=0', '--io-threads=2', '--log-level=info'], {
      under: ['prlimit', `--nofile=100:${limit}`],
    });
  });
  afterAll(async () => {
    await server.stop();
  });

  it('says its descriptor limit at start, then neither spins nor fills the log, and answers again after', async () => {
    expect(server.output()).toContain(`descriptor limit raised from 100 to ${limit}`);
    const linesBefore = server.output().split('\n').length;

    // Twice the limit, held open without a word: the server runs out of descriptors.
    const flood = await Promise.all(Array.from({ length: 2 * limit }, () => connectFrom(server)));
    await new Promise((resolve) => setTimeout(resolve, 500));
    const cpuAtLimit = cpuSeconds();
    await new Promise((resolve) => setTimeout(resolve, 3000));
    // An accept loop that retries at once keeps a core busy all the time; waiting between tries costs little.
    expect(cpuSeconds() - cpuAtLimit).toBeLessThan(1);
    expect(server.output()).toContain('accepting a connection failed');
    expect(server.output().split('\n').length - linesBefore).toBeLessThan(20);

    flood.forEach((socket) => socket.destroy());
    const deadline = Date.now() + 10_000;
    let status = 0;
    while (status !== 200 && Date.now() < deadline) {
      status = await healthFrom(server, '127.0.0.1').catch(() => 0);
      if (status !== 200) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    expect(status).toBe(200);
  });
});
