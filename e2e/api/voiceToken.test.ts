import { createHmac, randomUUID } from 'node:crypto';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { grantRole, hideFromEveryone, OpenClients, runSql } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

interface Channel {
  id: string;
  name: string;
  type: string;
}

const apiKey = 'kestrun-test-key';
const apiSecret = 'kestrun-test-secret-7f3a9c1e5b';
const fileSecret = 'kestrun-file-secret-2d8e4a6c0f';
const voiceUrl = 'ws://127.0.0.1:7880';
const sixHours = 6 * 60 * 60;
const IGNORE_VOICE_LIMIT = 256;

// `server` signs with a key and secret from flags and names the voice server; `fromFile` reads its secret
// from a file and names none; `bare` has no voice server configured.
let server: TestServer, fromFile: TestServer, bare: TestServer;
let secretFolder: string;
let owner: Account, member: Account, bystander: Account, exempt: Account, stranger: Account;
let serverId: string;
let text: Channel, voice: Channel, hidden: Channel;
const open = new OpenClients();

async function channelsOf(on: TestServer, id: string, token: string): Promise<Channel[]> {
  const list = await call(on, 'GET', `/servers/${id}/channels`, undefined, token);
  return (list.body as unknown as { channels: Channel[] }).channels;
}

/** A community of its own on `on` with its first voice channel, for the servers beside the main one. */
async function voiceChannelOn(on: TestServer): Promise<{ account: Account; channel: Channel }> {
  const account = await register(on, 'Solo');
  const created = await call(on, 'POST', '/servers', { name: 'Nebenan' }, account.token);
  const channels = await channelsOf(on, created.body.id as string, account.token);
  return { account, channel: channels.find((channel) => channel.type === 'voice')! };
}

async function askToken(on: TestServer, account: Account | undefined, channelId: string) {
  return call(on, 'POST', '/voice/token', { channelId }, account?.token);
}

interface Claims {
  iss: string;
  sub: string;
  name: string;
  nbf: number;
  exp: number;
  video: Record<string, unknown>;
}

/** The token's header and claims, after checking its form and its signature under `secret`. */
function verifiedToken(token: string, secret: string): { header: unknown; claims: Claims } {
  expect(token).toMatch(/^[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+$/);
  const [header, claims, signature] = token.split('.') as [string, string, string];
  const expected = createHmac('sha256', secret).update(`${header}.${claims}`).digest('base64url');
  expect(signature).toBe(expected);
  const decode = (part: string) => JSON.parse(Buffer.from(part, 'base64url').toString('utf8')) as unknown;
  return { header: decode(header), claims: decode(claims) as Claims };
}

beforeAll(async () => {
  secretFolder = mkdtempSync(path.join(tmpdir(), 'kestrun-voice-'));
  const secretFile = path.join(secretFolder, 'voice-secret');
  writeFileSync(secretFile, `${fileSecret}\n`);
  chmodSync(secretFile, 0o600);
  [server, fromFile, bare] = await Promise.all([
    startServer([
      `--voice-api-key=${apiKey}`,
      `--voice-api-secret=${apiSecret}`,
      `--voice-url=${voiceUrl}`,
      '--log-level=debug',
    ]),
    startServer([`--voice-api-key=${apiKey}`, `--voice-api-secret-file=${secretFile}`]),
    startServer(),
  ]);

  [owner, member, bystander, exempt, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Member'),
    register(server, 'Bystander'),
    register(server, 'Exempt'),
    register(server, 'Stranger'),
  ]);
  const created = await call(server, 'POST', '/servers', { name: 'Voice-Test' }, owner.token);
  serverId = created.body.id as string;
  const code = created.body.invite_code as string;
  const join = async (account: Account) =>
    expect((await call(server, 'POST', `/servers/join/${code}`, undefined, account.token)).status).toBe(200);
  await join(member);
  await join(exempt);
  grantRole(server, serverId, exempt.user.id, IGNORE_VOICE_LIMIT);
  await join(bystander); // a join forgets the server's cached rights, the new role included

  const channels = await channelsOf(server, serverId, owner.token);
  text = channels.find((channel) => channel.type === 'text')!;
  voice = channels.find((channel) => channel.type === 'voice')!;
  const made = await call(
    server,
    'POST',
    `/servers/${serverId}/channels`,
    { name: 'geheim-sprechen', type: 'voice', category_id: null },
    owner.token,
  );
  expect(made.status).toBe(201);
  hidden = made.body as unknown as Channel;
  await hideFromEveryone(server, serverId, hidden.id, owner.token);
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await Promise.all([server?.stop(), fromFile?.stop(), bare?.stop()]);
  rmSync(secretFolder, { recursive: true, force: true });
});

describe('a voice token', () => {
  it('is an HS256 token for the channel room, signed with the secret, valid for six hours', async () => {
    const before = Math.floor(Date.now() / 1000);
    const answer = await askToken(server, member, voice.id);
    const after = Math.floor(Date.now() / 1000);
    expect(answer.status).toBe(200);
    expect(Object.keys(answer.body).sort()).toEqual(['token', 'url']);
    expect(answer.body.url).toBe(voiceUrl);

    const { header, claims } = verifiedToken(answer.body.token!, apiSecret);
    expect(header).toEqual({ alg: 'HS256', typ: 'JWT' });
    expect(claims).toEqual({
      iss: apiKey,
      sub: member.user.id,
      name: member.user.username,
      nbf: claims.nbf,
      exp: claims.exp,
      video: { room: voice.id, roomJoin: true, canPublish: true, canSubscribe: true },
    });
    expect(claims.nbf).toBeGreaterThanOrEqual(before);
    expect(claims.nbf).toBeLessThanOrEqual(after);
    expect(claims.exp).toBeGreaterThan(after);
    expect(claims.exp - claims.nbf).toBe(sixHours);
    expect(JSON.stringify(answer.body)).not.toContain(apiSecret);
  });

  it('is signed with the secret read from a file, and names no address when none is configured', async () => {
    const { account, channel } = await voiceChannelOn(fromFile);
    const answer = await askToken(fromFile, account, channel.id);
    expect(answer.status).toBe(200);
    expect(Object.keys(answer.body)).toEqual(['token']);
    const { claims } = verifiedToken(answer.body.token!, fileSecret);
    expect(claims).toMatchObject({ iss: apiKey, sub: account.user.id, video: { room: channel.id } });
    expect(() => verifiedToken(answer.body.token!, apiSecret)).toThrow();
  });

  it('is refused where the channel cannot be entered', async () => {
    const cases: Array<{ why: string; account?: Account; body: unknown; status: number; error: string }> = [
      {
        why: 'not signed in',
        body: { channelId: voice.id },
        status: 401,
        error: 'Nicht angemeldet. Bitte melde dich erneut an.',
      },
      { why: 'no channel named', account: member, body: {}, status: 400, error: 'Das Feld "channelId" fehlt.' },
      {
        why: 'channel id of the wrong kind',
        account: member,
        body: { channelId: 7 },
        status: 400,
        error: 'Das Feld "channelId" muss ein Text sein.',
      },
      {
        why: 'unknown channel',
        account: member,
        body: { channelId: randomUUID() },
        status: 404,
        error: 'Kanal nicht gefunden.',
      },
      {
        why: 'hidden channel',
        account: member,
        body: { channelId: hidden.id },
        status: 404,
        error: 'Kanal nicht gefunden.',
      },
      {
        why: 'another community',
        account: stranger,
        body: { channelId: voice.id },
        status: 404,
        error: 'Kanal nicht gefunden.',
      },
      {
        why: 'text channel',
        account: member,
        body: { channelId: text.id },
        status: 400,
        error: 'Das ist kein Sprachkanal.',
      },
    ];
    for (const refused of cases) {
      const answer = await call(server, 'POST', '/voice/token', refused.body, refused.account?.token);
      expect({ why: refused.why, status: answer.status, body: answer.body }).toEqual({
        why: refused.why,
        status: refused.status,
        body: { error: refused.error },
      });
    }
    // The owner sees the hidden channel.
    expect((await askToken(server, owner, hidden.id)).status).toBe(200);
  });

  it('is refused in a full channel unless the user may ignore the limit', async () => {
    runSql(server, `UPDATE channels SET user_limit = 1 WHERE id = '${voice.id}'`);
    try {
      const seated = await open.signIn(server, member.token);
      seated.send({ type: 'voice_join', channelId: voice.id });
      await seated.next('voice_state_update', (frame) => frame.userId === member.user.id);

      const full = await askToken(server, bystander, voice.id);
      expect(full.status).toBe(403);
      expect(full.body).toEqual({ error: 'Voice-Channel ist voll' });
      // The seated user is not counted against themselves; the owner and a role with the right pass.
      for (const account of [member, owner, exempt]) {
        const answer = await askToken(server, account, voice.id);
        expect({ user: account.user.username, status: answer.status }).toEqual({
          user: account.user.username,
          status: 200,
        });
      }

      // The tokens handed out took no seat: once the member leaves, there is room again.
      seated.send({ type: 'voice_leave' });
      await seated.next('voice_state_update', (frame) => frame.action === 'leave');
      expect((await askToken(server, bystander, voice.id)).status).toBe(200);
    } finally {
      runSql(server, `UPDATE channels SET user_limit = 0 WHERE id = '${voice.id}'`);
    }
  });

  it('is refused when no voice server is configured', async () => {
    const { account, channel } = await voiceChannelOn(bare);
    const answer = await askToken(bare, account, channel.id);
    expect(answer.status).toBe(503);
    expect(answer.body).toEqual({ error: 'Sprachkanäle sind auf diesem Server nicht eingerichtet.' });
  });

  it('never writes the secret or a token into the log', async () => {
    const answer = await askToken(server, owner, voice.id);
    expect(answer.status).toBe(200);
    expect(server.output()).toContain('/api/voice/token'); // the request was logged
    for (const logged of [server.output(), fromFile.output()]) {
      expect(logged).not.toContain(apiSecret);
      expect(logged).not.toContain(fileSecret);
      expect(logged).not.toContain(answer.body.token!);
    }
  });
});

describe('a screen-share ingress', () => {
  async function askIngress(on: TestServer, account: Account | undefined, channelId: unknown) {
    return call(on, 'POST', '/voice/screenshare-ingress', { channelId }, account?.token);
  }

  /** Keeps `account` seated in `channelId` through a gateway connection until the test's end. */
  async function seat(on: TestServer, account: Account, channelId: string) {
    const seated = await open.signIn(on, account.token);
    seated.send({ type: 'voice_join', channelId });
    await seated.next('voice_state_update', (frame) => frame.userId === account.user.id && frame.action === 'join');
  }

  it('hands a seated user the WHIP endpoint and a publish-only token for the screen companion', async () => {
    await seat(server, member, voice.id);
    const answer = await askIngress(server, member, voice.id);
    expect(answer.status).toBe(200);
    expect(Object.keys(answer.body).sort()).toEqual(['bearerToken', 'whipUrl']);
    expect(answer.body.whipUrl).toBe('http://127.0.0.1:7880/whip/v1');

    const { claims } = verifiedToken(answer.body.bearerToken as string, apiSecret);
    expect(claims).toEqual({
      iss: apiKey,
      sub: `${member.user.id}-screen`,
      name: member.user.username,
      nbf: claims.nbf,
      exp: claims.exp,
      video: { room: voice.id, roomJoin: true, canPublish: true, canSubscribe: false },
    });
    expect(server.output()).not.toContain(answer.body.bearerToken as string);
  });

  it('is refused unless the user sits in that voice channel now', async () => {
    await seat(server, owner, hidden.id); // seated, but elsewhere
    const cases: Array<{ why: string; account?: Account; channelId: unknown; status: number; error: string }> = [
      {
        why: 'not signed in',
        channelId: voice.id,
        status: 401,
        error: 'Nicht angemeldet. Bitte melde dich erneut an.',
      },
      {
        why: 'not in voice',
        account: bystander,
        channelId: voice.id,
        status: 403,
        error: 'Du bist nicht in diesem Sprachkanal. Tritt ihm bei, bevor du deinen Bildschirm teilst.',
      },
      {
        why: 'in another voice channel',
        account: owner,
        channelId: voice.id,
        status: 403,
        error: 'Du bist nicht in diesem Sprachkanal. Tritt ihm bei, bevor du deinen Bildschirm teilst.',
      },
      { why: 'text channel', account: owner, channelId: text.id, status: 400, error: 'Das ist kein Sprachkanal.' },
      { why: 'hidden channel', account: member, channelId: hidden.id, status: 404, error: 'Kanal nicht gefunden.' },
      { why: 'another community', account: stranger, channelId: voice.id, status: 404, error: 'Kanal nicht gefunden.' },
      {
        why: 'no channel named',
        account: owner,
        channelId: undefined,
        status: 400,
        error: 'Das Feld "channelId" fehlt.',
      },
    ];
    for (const refused of cases) {
      const answer = await askIngress(server, refused.account, refused.channelId);
      expect({ why: refused.why, status: answer.status, body: answer.body }).toEqual({
        why: refused.why,
        status: refused.status,
        body: { error: refused.error },
      });
    }
    // Where the owner does sit, the ingress is theirs.
    expect((await askIngress(server, owner, hidden.id)).status).toBe(200);
  });

  it('derives the endpoint from the host reached when no voice address is configured', async () => {
    const { account, channel } = await voiceChannelOn(fromFile);
    await seat(fromFile, account, channel.id);
    const plain = await askIngress(fromFile, account, channel.id);
    expect(plain.body.whipUrl).toBe('http://127.0.0.1:7880/whip/v1');
    verifiedToken(plain.body.bearerToken as string, fileSecret);

    const behindTls = await fetch(`${fromFile.origin}/api/voice/screenshare-ingress`, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        Authorization: `Bearer ${account.token}`,
        'X-Forwarded-Proto': 'https',
      },
      body: JSON.stringify({ channelId: channel.id }),
    });
    expect(((await behindTls.json()) as { whipUrl: string }).whipUrl).toBe('https://127.0.0.1:8443/whip/v1');
  });

  it('is refused when no voice server is configured', async () => {
    const { account, channel } = await voiceChannelOn(bare);
    const answer = await askIngress(bare, account, channel.id);
    expect(answer.status).toBe(503);
    expect(answer.body).toEqual({ error: 'Sprachkanäle sind auf diesem Server nicht eingerichtet.' });
  });
});
