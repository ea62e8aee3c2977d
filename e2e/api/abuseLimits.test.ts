import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, GatewayClient, OpenClients, type Frame } from './gatewayClient';
import { call, newCommunity, register, startServer, uniqueAccount, type Account, type TestServer } from './testServer';

// One client floods; the limits refuse it and nobody else. `production` keeps the server's own limits, `brief`
// has small windows so that waiting one out stays quick.
let production: TestServer, brief: TestServer;
const open = new OpenClients();

const BRIEF_WINDOW_MS = 1000;
const briefLimits = [
  '--message-rate=3',
  `--message-rate-window-ms=${BRIEF_WINDOW_MS}`,
  '--upload-rate=2',
  `--upload-rate-window-ms=${BRIEF_WINDOW_MS}`,
  '--link-preview-rate=2',
  `--link-preview-rate-window-ms=${BRIEF_WINDOW_MS}`,
  '--friend-request-rate=2',
  `--friend-request-rate-window-ms=${BRIEF_WINDOW_MS}`,
  '--gateway-frame-rate=10',
  `--gateway-frame-rate-window-ms=${BRIEF_WINDOW_MS}`,
  '--gateway-connections-per-user=10',
];

/** A member of a fresh server of `owner`, with the server's first text channel. */
interface Community {
  owner: Account;
  member: Account;
  channelId: string;
}

async function community(server: TestServer): Promise<Community> {
  const [owner, member] = await Promise.all([register(server, 'Flut'), register(server, 'Ruhig')]);
  const { textChannelId } = await newCommunity(server, owner, 'Grenzen', [member]);
  return { owner, member, channelId: textChannelId };
}

const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);
const boundary = '----kestrun-grenze';

interface Answer {
  status: number;
  retryAfter: string | null;
  error?: string;
}

async function uploadPicture(server: TestServer, token: string): Promise<Answer> {
  const body = Buffer.concat([
    Buffer.from(
      `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="punkt.png"\r\nContent-Type: image/png\r\n\r\n`,
    ),
    png,
    Buffer.from(`\r\n--${boundary}--\r\n`),
  ]);
  const response = await fetch(`${server.origin}/api/upload/attachment`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': `multipart/form-data; boundary=${boundary}` },
    body: Uint8Array.from(body),
  });
  const answer = (await response.json()) as { error?: string };
  return { status: response.status, retryAfter: response.headers.get('retry-after'), error: answer.error };
}

async function answerOf(request: Promise<Awaited<ReturnType<typeof call>>>): Promise<Answer> {
  const answer = await request;
  return { status: answer.status, retryAfter: answer.headers.get('retry-after'), error: answer.body.error };
}

/** The uses a user makes over REST, each counted per user. */
const restUses = [
  {
    name: 'uploads',
    most: 20,
    windowSeconds: 60,
    text: /^Du lädst zu viele Dateien hoch\. Bitte warte \d+ Sekunden?\.$/,
    use: (server: TestServer, account: Account) => uploadPicture(server, account.token),
  },
  {
    name: 'link previews',
    most: 60,
    windowSeconds: 60,
    text: /^Zu viele Linkvorschauen in kurzer Zeit\. Bitte warte \d+ Sekunden?\.$/,
    // An address that is refused at once still costs a preview: a script gains nothing by sending rubbish.
    use: (server: TestServer, account: Account) =>
      answerOf(call(server, 'GET', '/link-preview?url=keine-adresse', undefined, account.token)),
  },
  {
    name: 'friend requests',
    most: 20,
    windowSeconds: 600,
    text: /^Du hast zu viele Freundschaftsanfragen gesendet\. Bitte warte \d+ (Sekunden?|Minuten)\.$/,
    // Guessing names costs requests too.
    use: (server: TestServer, account: Account) =>
      answerOf(call(server, 'POST', '/friends/request', { username: `niemand${Date.now()}` }, account.token)),
  },
];

function expectRefused(answer: Answer, text: RegExp, windowSeconds: number): void {
  expect(answer.status).toBe(429);
  expect(answer.error).toMatch(text);
  const retryAfter = Number(answer.retryAfter);
  expect(Number.isInteger(retryAfter)).toBe(true);
  expect(retryAfter).toBeGreaterThanOrEqual(1);
  expect(retryAfter).toBeLessThanOrEqual(windowSeconds);
  // The text names the same wait as the header.
  expect(answer.error).toContain(retryAfter > 90 ? `${Math.ceil(retryAfter / 60)} Minuten` : `${retryAfter} Sekunde`);
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

beforeAll(async () => {
  [production, brief] = await Promise.all([
    startServer([], { usageLimits: 'production' }),
    startServer(briefLimits, { usageLimits: 'production' }),
  ]);
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await Promise.all([production.stop(), brief.stop()]);
});

describe.each(restUses)('$name per user', ({ most, windowSeconds, text, use }) => {
  it(`admits ${most} within the window, refuses the next with 429 and Retry-After, and nobody else`, async () => {
    const [flooder, other] = await Promise.all([register(production, 'Flut'), register(production, 'Ruhig')]);
    const admitted: Answer[] = [];
    for (let i = 0; i < most; i++) admitted.push(await use(production, flooder));
    expect(admitted.filter((answer) => answer.status === 429)).toEqual([]);
    expectRefused(await use(production, flooder), text, windowSeconds);
    expect((await use(production, other)).status).not.toBe(429);
  });
});

describe('uses over REST in a brief window', () => {
  it.each(restUses)('$name are admitted again once the window has passed', async ({ use }) => {
    const account = await register(brief, 'Geduld');
    for (let i = 0; i < 2; i++) expect((await use(brief, account)).status).not.toBe(429);
    expect((await use(brief, account)).status).toBe(429);
    await pause(BRIEF_WINDOW_MS + 200);
    expect((await use(brief, account)).status).not.toBe(429);
  });
});

describe('messages per user', () => {
  const messageText = /^Du sendest zu viele Nachrichten\. Bitte warte \d+ Sekunden?\.$/;

  it('admits 30 within ten seconds, then refuses channel and direct messages alike; others still write', async () => {
    const { owner, member, channelId } = await community(production);
    const [flooder, bystander] = await Promise.all([
      open.signIn(production, owner.token),
      open.signIn(production, member.token),
    ]);
    for (const client of [flooder, bystander]) {
      client.send({ type: 'join_channel', channelId });
      await client.next('message_history');
    }
    for (let i = 0; i < 30; i++) {
      flooder.send({ type: 'send_message', content: `Nachricht ${i}`, replyTo: null, attachment: null });
    }
    for (let i = 0; i < 30; i++) await flooder.next('new_message');
    flooder.send({ type: 'send_message', content: 'eine zu viel', replyTo: null, attachment: null });
    const refused = await flooder.next('message_error');
    // Refused by the rate limit, the text comes back to be sent later.
    expect(refused).toMatchObject({ channelId, refused: 'send_message', content: 'eine zu viel' });
    expect(refused.error).toMatch(messageText);

    // Direct messages come out of the same allowance.
    flooder.send({ type: 'join_dm', targetUserId: member.user.id });
    await flooder.next('dm_history');
    flooder.send({ type: 'send_dm', content: 'privat', replyTo: null, attachment: null });
    expect((await flooder.next('dm_error')).error).toMatch(messageText);

    bystander.send({ type: 'send_message', content: 'Ich darf noch', replyTo: null, attachment: null });
    const delivered = await bystander.next('new_message', (frame) => messageOf(frame).content === 'Ich darf noch');
    expect(messageOf(delivered).user_id).toBe(member.user.id);
    await caughtUp(flooder);
    expect(flooder.received('new_message').map((frame) => messageOf(frame).content)).not.toContain('eine zu viel');
  });

  it('admits messages again once the window has passed', async () => {
    const { owner, channelId } = await community(brief);
    const client = await open.signIn(brief, owner.token);
    client.send({ type: 'join_channel', channelId });
    await client.next('message_history');
    for (let i = 0; i < 4; i++) {
      client.send({ type: 'send_message', content: `kurz ${i}`, replyTo: null, attachment: null });
    }
    for (let i = 0; i < 3; i++) await client.next('new_message');
    expect((await client.next('message_error')).error).toMatch(messageText);
    await pause(BRIEF_WINDOW_MS + 200);
    client.send({ type: 'send_message', content: 'wieder da', replyTo: null, attachment: null });
    expect(messageOf(await client.next('new_message')).content).toBe('wieder da');
  });
});

function messageOf(frame: Frame) {
  return frame.message as { content: string; user_id: string };
}

describe('frames per gateway connection', () => {
  it('refuses frames past 200 within ten seconds and closes a connection that sends twice as many', async () => {
    const { owner, channelId } = await community(production);
    const [flooding, calm] = await Promise.all([
      open.signIn(production, owner.token),
      open.signIn(production, owner.token),
    ]);
    // "auth" was the first frame; typing frames fill the rest of the allowance.
    for (let i = 0; i < 199; i++) flooding.send({ type: 'typing' });
    flooding.send({ type: 'join_channel', channelId });
    const refused = await flooding.next('message_error');
    expect(refused.error).toMatch(/^Zu viele Aktionen in kurzer Zeit\. Bitte warte \d+ Sekunden?\.$/);
    expect(flooding.received('message_history')).toEqual([]);
    expect(flooding.closed).toBe(false);

    for (let i = 0; i < 220; i++) flooding.send({ type: 'typing' });
    expect(await flooding.waitForClose()).toBe(true);
    expect(flooding.closeCode).toBe(1008);
    expect(flooding.closeReason).toBe('Zu viele Nachrichten über diese Verbindung. Sie wurde getrennt.');

    // The same user's other connection counts its own frames.
    calm.send({ type: 'join_channel', channelId });
    expect((await calm.next('message_history')).messages).toEqual([]);
  });

  it('counts frames that are no JSON too', async () => {
    const { owner } = await community(production);
    const client = await open.signIn(production, owner.token);
    for (let i = 0; i < 400; i++) client.send('kein JSON');
    expect(await client.waitForClose()).toBe(true);
    expect(client.closeCode).toBe(1008);
  });

  it('admits frames again once the window has passed', async () => {
    const { owner, channelId } = await community(brief);
    const client = await open.signIn(brief, owner.token);
    for (let i = 0; i < 9; i++) client.send({ type: 'typing' });
    client.send({ type: 'join_channel', channelId });
    expect((await client.next('message_error')).error).toMatch(/^Zu viele Aktionen/);
    await pause(BRIEF_WINDOW_MS + 200);
    client.send({ type: 'join_channel', channelId });
    await client.next('message_history');
    expect(client.closed).toBe(false);
  });
});

describe('gateway connections per user', () => {
  it('turns away the eleventh connection of a user with a policy close, and only that one', async () => {
    const [many, other] = await Promise.all([register(production, 'Viele'), register(production, 'Andere')]);
    const admitted: GatewayClient[] = [];
    for (let i = 0; i < 10; i++) admitted.push(await open.signIn(production, many.token));

    const eleventh = await GatewayClient.connect(production);
    eleventh.send({ type: 'auth', token: many.token });
    expect(await eleventh.waitForClose()).toBe(true);
    expect(eleventh.closeCode).toBe(1008);
    expect(eleventh.closeReason).toBe('Zu viele offene Verbindungen. Schließe ein anderes Fenster oder Gerät.');
    expect(eleventh.received('auth_success')).toEqual([]);
    expect(admitted.filter((client) => client.closed)).toEqual([]);

    expect((await open.signIn(production, other.token)).closed).toBe(false);

    // A closed connection frees its place.
    admitted[0]!.close();
    await admitted[0]!.waitForClose();
    let again: GatewayClient | undefined;
    for (let attempt = 0; attempt < 20 && !again; attempt++) {
      const client = await GatewayClient.connect(production);
      client.send({ type: 'auth', token: many.token });
      try {
        await client.next('auth_success', () => true, 500);
        again = client;
      } catch {
        client.close();
        await pause(100);
      }
    }
    expect(again).toBeDefined();
    again?.close();
  });
});

describe('the client address behind a trusted proxy', () => {
  let trusting: TestServer, untrusting: TestServer;

  beforeAll(async () => {
    [trusting, untrusting] = await Promise.all([
      startServer(['--trusted-proxy=127.0.0.1', '--auth-rate-per-address=3']),
      startServer(['--auth-rate-per-address=3']),
    ]);
  });

  afterAll(async () => {
    await Promise.all([trusting.stop(), untrusting.stop()]);
  });

  /** A failed sign-in with an unknown address, so that only the limit per client address can refuse it. */
  async function signInFrom(server: TestServer, forwardedFor: string): Promise<number> {
    const response = await fetch(`${server.origin}/api/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Forwarded-For': forwardedFor },
      body: JSON.stringify({ email: uniqueAccount('proxy').email, password: 'falsch-falsch-1' }),
    });
    return response.status;
  }

  it.each([
    {
      name: 'a trusted proxy: each forwarded client has a limit of its own',
      server: () => trusting,
      headers: ['198.51.100.1', '198.51.100.1', '198.51.100.1', '198.51.100.1', '198.51.100.2'],
      statuses: [401, 401, 401, 429, 401],
    },
    {
      name: 'a trusted proxy: entries the client wrote itself on the left change nothing',
      server: () => trusting,
      headers: ['198.51.100.3', '1.1.1.1, 198.51.100.3', '2.2.2.2, 198.51.100.3', '3.3.3.3, 198.51.100.3'],
      statuses: [401, 401, 401, 429],
    },
    {
      name: 'no trusted proxy: the header is ignored and the peer is the client',
      server: () => untrusting,
      headers: ['198.51.100.4', '198.51.100.5', '198.51.100.6', '198.51.100.7'],
      statuses: [401, 401, 401, 429],
    },
  ])('$name', async ({ server, headers, statuses }) => {
    const answered: number[] = [];
    for (const header of headers) answered.push(await signInFrom(server(), header));
    expect(answered).toEqual(statuses);
  });
});
