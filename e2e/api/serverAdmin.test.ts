import { randomUUID } from 'node:crypto';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, OpenClients, queryRows, runSql } from './gatewayClient';
import { call, register, startServer, type Account, type ApiAnswer, type TestServer } from './testServer';

const KICK_MEMBERS = 8;
const BAN_MEMBERS = 16;

const texts = {
  signedOut: 'Nicht angemeldet. Bitte melde dich erneut an.',
  noServer: 'Server nicht gefunden.',
  noRight: 'Dafür fehlt dir die Berechtigung.',
  rank: 'Du kannst nur gegen Mitglieder vorgehen, deren höchste Rolle unter deiner liegt.',
  ownerRemoved: 'Der Besitzer kann nicht vom Server entfernt werden.',
  selfRemoved: 'Du kannst dich nicht selbst vom Server entfernen.',
  ownerTimedOut: 'Der Besitzer des Servers kann keinen Timeout bekommen.',
  selfTimedOut: 'Du kannst dir nicht selbst einen Timeout geben.',
};

const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);

let server: TestServer;
// Every server of these tests has: the owner; `mod`, whose role (position 5) may kick and ban; `peer`, with a
// role of the same position and no rights; `senior`, with a role above (position 10) and no rights; `target`
// and `plain`, who hold only the everyone role. `stranger` is no member.
let owner: Account, mod: Account, peer: Account, senior: Account, target: Account, plain: Account;
let stranger: Account;
const open = new OpenClients();

type Who = 'owner' | 'mod' | 'peer' | 'senior' | 'target' | 'plain' | 'stranger' | 'signedOut';
const account = (who: Who): Account | undefined =>
  ({ owner, mod, peer, senior, target, plain, stranger, signedOut: undefined })[who];
const tokenOf = (who: Who) => account(who)?.token;
const idOf = (who: Who) => account(who)!.user.id;

function giveRole(serverId: string, userId: string, permissions: number, position: number): void {
  const roleId = randomUUID();
  runSql(
    server,
    `INSERT INTO roles (id, server_id, name, color, permissions, position) VALUES ('${roleId}', '${serverId}', ` +
      `'Rang-${position}-${roleId.slice(0, 6)}', '#3b82f6', ${permissions}, ${position})`,
  );
  runSql(
    server,
    `INSERT INTO member_roles (server_id, user_id, role_id) VALUES ('${serverId}', '${userId}', '${roleId}')`,
  );
}

/** A fresh server with the cast above; the last join renews the server's rights snapshot. */
async function newServer(name = 'Wache'): Promise<{ id: string; invite: string }> {
  const created = await call(server, 'POST', '/servers', { name }, owner.token);
  const id = created.body.id as string;
  const invite = created.body.invite_code as string;
  for (const who of [mod, peer, senior, target]) {
    await call(server, 'POST', `/servers/join/${invite}`, undefined, who.token);
  }
  giveRole(id, mod.user.id, KICK_MEMBERS | BAN_MEMBERS, 5);
  giveRole(id, peer.user.id, 0, 5);
  giveRole(id, senior.user.id, 0, 10);
  await call(server, 'POST', `/servers/join/${invite}`, undefined, plain.token);
  return { id, invite };
}

const rows = (statement: string) => queryRows(server, statement);
const count = (table: string, where: string) => Number(rows(`SELECT COUNT(*) FROM ${table} WHERE ${where}`)[0]);

function expectRefusal(answer: ApiAnswer, status: number, text?: string) {
  expect(answer.status).toBe(status);
  if (text) expect(answer.body).toEqual({ error: text });
}

interface RankCase {
  actor: Who;
  on: Who;
  status: number;
  error?: string;
}

/** Who may act on whom: the same for kick, ban and timeout (their right and wording aside). */
const rankCases = (ownerText: string, selfText: string): RankCase[] => [
  { actor: 'owner', on: 'target', status: 200 },
  { actor: 'owner', on: 'senior', status: 200 },
  { actor: 'mod', on: 'target', status: 200 },
  { actor: 'plain', on: 'target', status: 403, error: texts.noRight },
  { actor: 'mod', on: 'senior', status: 403, error: texts.rank },
  { actor: 'mod', on: 'peer', status: 403, error: texts.rank },
  { actor: 'mod', on: 'owner', status: 403, error: ownerText },
  { actor: 'owner', on: 'owner', status: 400, error: selfText },
  { actor: 'mod', on: 'mod', status: 400, error: selfText },
  { actor: 'stranger', on: 'target', status: 404, error: texts.noServer },
  { actor: 'signedOut', on: 'target', status: 401, error: texts.signedOut },
];

const isMember = (serverId: string, who: Who) =>
  count('members', `server_id = '${serverId}' AND user_id = '${idOf(who)}'`) === 1;

beforeAll(async () => {
  server = await startServer();
  [owner, mod, peer, senior, target, plain, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Mod'),
    register(server, 'Peer'),
    register(server, 'Senior'),
    register(server, 'Target'),
    register(server, 'Plain'),
    register(server, 'Stranger'),
  ]);
});

afterEach(() => open.closeAll());
afterAll(async () => server?.stop());

describe('kicking', () => {
  it.each(rankCases(texts.ownerRemoved, texts.selfRemoved))(
    '$actor on $on: $status',
    async ({ actor, on, status, error }) => {
      const { id } = await newServer();
      const watcher = await open.signIn(server, plain.token);
      const answer = await call(server, 'DELETE', `/servers/${id}/members/${idOf(on)}`, undefined, tokenOf(actor));
      expectRefusal(answer, status, error);
      if (status !== 200) {
        expect(isMember(id, on)).toBe(true);
        expect(count('audit_log', `server_id = '${id}' AND action = 'member_kicked'`)).toBe(0);
        return;
      }
      expect(isMember(id, on)).toBe(false);
      expect(await watcher.next('refresh_members')).toEqual({ type: 'refresh_members', serverId: id });
      const [entry] = rows(
        `SELECT actor_id, details FROM audit_log WHERE server_id = '${id}' AND action = 'member_kicked'`,
      );
      const [actorId, details] = entry!.split('|');
      expect(actorId).toBe(idOf(actor));
      expect(JSON.parse(details!)).toEqual({ userId: idOf(on), username: account(on)!.user.username });
    },
  );

  it('tells the kicked member with the frame their client drops the server on', async () => {
    const { id } = await newServer();
    const kicked = await open.signIn(server, target.token);
    expect(
      (await call(server, 'DELETE', `/servers/${id}/members/${target.user.id}`, undefined, mod.token)).status,
    ).toBe(200);
    expect(await kicked.next('member_kicked')).toEqual({
      type: 'member_kicked',
      serverId: id,
      memberId: target.user.id,
    });
  });
});

describe('banning', () => {
  it.each(rankCases(texts.ownerRemoved, texts.selfRemoved))(
    '$actor on $on: $status',
    async ({ actor, on, status, error }) => {
      const { id } = await newServer();
      const answer = await call(server, 'POST', `/servers/${id}/bans/${idOf(on)}`, { reason: 'Spam' }, tokenOf(actor));
      expectRefusal(answer, status, error);
      const banned = count('bans', `server_id = '${id}' AND user_id = '${idOf(on)}'`);
      if (status !== 200) {
        expect(banned).toBe(0);
        expect(isMember(id, on)).toBe(true);
        return;
      }
      expect(banned).toBe(1);
      expect(isMember(id, on)).toBe(false);
      const [details] = rows(`SELECT details FROM audit_log WHERE server_id = '${id}' AND action = 'member_banned'`);
      expect(JSON.parse(details!)).toEqual({ userId: idOf(on), username: account(on)!.user.username, reason: 'Spam' });
    },
  );

  it('lists the bans to those who may ban, and lifts them again', async () => {
    const { id, invite } = await newServer();
    const watcher = await open.signIn(server, owner.token);
    const banned = await open.signIn(server, target.token);
    expect((await call(server, 'POST', `/servers/${id}/bans/${target.user.id}`, {}, mod.token)).status).toBe(200);
    expect(await banned.next('member_banned')).toEqual({
      type: 'member_banned',
      serverId: id,
      memberId: target.user.id,
    });
    await watcher.next('refresh_members');
    // A user who is no member any more can be banned too (as after leaving).
    expect(
      (await call(server, 'POST', `/servers/${id}/bans/${stranger.user.id}`, { reason: 'Werbung' }, owner.token))
        .status,
    ).toBe(200);

    const listCases: Array<{ who: Who; status: number; error?: string }> = [
      { who: 'owner', status: 200 },
      { who: 'mod', status: 200 },
      { who: 'plain', status: 403, error: texts.noRight },
      { who: 'senior', status: 403, error: texts.noRight },
      { who: 'stranger', status: 404, error: texts.noServer },
      { who: 'signedOut', status: 401, error: texts.signedOut },
    ];
    for (const { who, status, error } of listCases) {
      const answer = await call(server, 'GET', `/servers/${id}/bans`, undefined, tokenOf(who));
      expectRefusal(answer, status, error);
      if (status !== 200) continue;
      const list = answer.body as unknown as Array<{ id: string; user_id: string; username: string; reason: string }>;
      expect(list.map(({ user_id, username, reason }) => ({ user_id, username, reason }))).toEqual(
        [
          { user_id: stranger.user.id, username: stranger.user.username, reason: 'Werbung' },
          { user_id: target.user.id, username: target.user.username, reason: '' },
        ].sort((a, b) => a.username.localeCompare(b.username)),
      );
      expect(list.every((ban) => typeof ban.id === 'string' && ban.id.length > 0)).toBe(true);
    }

    const joinBanned = await call(server, 'POST', `/servers/join/${invite}`, undefined, target.token);
    expectRefusal(joinBanned, 403, 'Du wurdest von diesem Server gebannt.');

    const unbanCases: Array<{ who: Who; status: number; error?: string }> = [
      { who: 'plain', status: 403, error: texts.noRight },
      { who: 'stranger', status: 404, error: texts.noServer },
      { who: 'signedOut', status: 401, error: texts.signedOut },
      { who: 'mod', status: 200 },
      { who: 'owner', status: 404, error: 'Dieser Benutzer ist auf dem Server nicht gebannt.' },
    ];
    for (const { who, status, error } of unbanCases) {
      const answer = await call(server, 'DELETE', `/servers/${id}/bans/${target.user.id}`, undefined, tokenOf(who));
      expectRefusal(answer, status, error);
    }
    expect(await watcher.next('refresh_members')).toEqual({ type: 'refresh_members', serverId: id });
    await caughtUp(watcher);
    expect(watcher.received('refresh_members')).toEqual([]);
    expect(count('bans', `server_id = '${id}' AND user_id = '${target.user.id}'`)).toBe(0);
    const [unbanned] = rows(
      `SELECT actor_id, details FROM audit_log WHERE server_id = '${id}' AND action = 'member_unbanned'`,
    );
    expect(unbanned!.split('|')[0]).toBe(mod.user.id);
    expect(JSON.parse(unbanned!.split('|')[1]!)).toEqual({ userId: target.user.id, username: target.user.username });
    expect((await call(server, 'POST', `/servers/join/${invite}`, undefined, target.token)).status).toBe(200);
  });
});

describe('timeouts', () => {
  it.each(rankCases(texts.ownerTimedOut, texts.selfTimedOut))(
    '$actor on $on: $status',
    async ({ actor, on, status, error }) => {
      const { id } = await newServer();
      const watcher = await open.signIn(server, plain.token);
      const path = `/servers/${id}/members/${idOf(on)}/timeout`;
      const answer = await call(server, 'POST', path, { durationMinutes: 60 }, tokenOf(actor));
      expectRefusal(answer, status, error);
      const [until] = rows(
        `SELECT COALESCE(timeout_until, 'keiner') FROM members WHERE server_id = '${id}' AND user_id = '${idOf(on)}'`,
      );
      if (status !== 200) {
        expect(until).toBe('keiner');
        return;
      }
      const minutesLeft = (Date.parse(until!) - Date.now()) / 60000;
      expect(minutesLeft).toBeGreaterThan(58);
      expect(minutesLeft).toBeLessThanOrEqual(60);
      expect(await watcher.next('refresh_members')).toEqual({ type: 'refresh_members', serverId: id });
      const [details] = rows(`SELECT details FROM audit_log WHERE server_id = '${id}' AND action = 'member_timed_out'`);
      expect(JSON.parse(details!)).toEqual({
        userId: idOf(on),
        username: account(on)!.user.username,
        minutes: 60,
        until,
      });
    },
  );

  it.each([
    { durationMinutes: -1, status: 400 },
    { durationMinutes: 40321, status: 400 },
    { durationMinutes: 1, status: 200 },
    { durationMinutes: 40320, status: 200 },
  ])('accepts 0 to 28 days only: $durationMinutes → $status', async ({ durationMinutes, status }) => {
    const { id } = await newServer();
    const answer = await call(
      server,
      'POST',
      `/servers/${id}/members/${target.user.id}/timeout`,
      { durationMinutes },
      owner.token,
    );
    expectRefusal(
      answer,
      status,
      status === 400 ? 'Ein Timeout dauert 1 Minute bis 28 Tage (40320 Minuten); 0 hebt ihn auf.' : undefined,
    );
  });

  it('refuses a missing duration and an unknown member', async () => {
    const { id } = await newServer();
    expectRefusal(
      await call(server, 'POST', `/servers/${id}/members/${target.user.id}/timeout`, {}, owner.token),
      400,
      'Bitte gib die Dauer des Timeouts in Minuten an.',
    );
    expectRefusal(
      await call(
        server,
        'POST',
        `/servers/${id}/members/${stranger.user.id}/timeout`,
        { durationMinutes: 5 },
        owner.token,
      ),
      404,
      'Mitglied nicht gefunden.',
    );
  });

  it('keeps the member from writing, reacting and entering voice until it is lifted', async () => {
    const { id } = await newServer();
    const channels = await call(server, 'GET', `/servers/${id}/channels`, undefined, owner.token);
    const list = (channels.body as unknown as { channels: Array<{ id: string; type: string }> }).channels;
    const text = list.find((channel) => channel.type === 'text')!;
    const voice = list.find((channel) => channel.type === 'voice')!;
    const ownerClient = await open.signIn(server, owner.token);
    ownerClient.send({ type: 'join_channel', channelId: text.id });
    await ownerClient.next('message_history');
    ownerClient.send({ type: 'send_message', content: 'Hallo', replyTo: null, attachment: null });
    const messageId = ((await ownerClient.next('new_message')).message as { id: string }).id;

    const timeout = (durationMinutes: number) =>
      call(server, 'POST', `/servers/${id}/members/${target.user.id}/timeout`, { durationMinutes }, mod.token);
    expect((await timeout(10)).status).toBe(200);
    const [until] = rows(
      `SELECT timeout_until FROM members WHERE server_id = '${id}' AND user_id = '${target.user.id}'`,
    );
    const end = new Date(until!);
    const endText =
      `${String(end.getUTCDate()).padStart(2, '0')}.${String(end.getUTCMonth() + 1).padStart(2, '0')}.` +
      `${end.getUTCFullYear()}, ${String(end.getUTCHours()).padStart(2, '0')}:${String(end.getUTCMinutes()).padStart(2, '0')} Uhr (UTC)`;
    const refusal =
      `Du bist bis ${endText} stummgeschaltet (Timeout). ` +
      'Danach kannst du wieder schreiben, reagieren und Sprachkanälen beitreten.';

    const muted = await open.signIn(server, target.token);
    muted.send({ type: 'join_channel', channelId: text.id });
    await muted.next('message_history');
    muted.send({ type: 'send_message', content: 'Trotzdem', replyTo: null, attachment: null });
    expect(await muted.next('timeout_active')).toEqual({
      type: 'timeout_active',
      until,
      refused: 'send_message',
      content: 'Trotzdem',
    });
    const reaction = `/channels/${text.id}/messages/${messageId}/reactions/${encodeURIComponent('👍')}`;
    expectRefusal(await call(server, 'POST', reaction, undefined, target.token), 403, refusal);
    muted.send({ type: 'voice_join', channelId: voice.id });
    expect(await muted.next('voice_join_error')).toEqual({ type: 'voice_join_error', error: refusal });
    expect(count('messages', `channel_id = '${text.id}' AND user_id = '${target.user.id}'`)).toBe(0);
    expect(count('reactions', `message_id = '${messageId}'`)).toBe(0);

    expect((await timeout(0)).status).toBe(200);
    expect(
      rows(
        `SELECT COALESCE(timeout_until, 'keiner') FROM members WHERE user_id = '${target.user.id}' AND server_id = '${id}'`,
      ),
    ).toEqual(['keiner']);
    muted.send({ type: 'send_message', content: 'Wieder da', replyTo: null, attachment: null });
    expect(await muted.next('new_message')).toMatchObject({ message: { content: 'Wieder da' } });
    expect((await call(server, 'POST', reaction, undefined, target.token)).status).toBe(200);
    muted.send({ type: 'voice_join', channelId: voice.id });
    expect(await muted.next('voice_state_update', (frame) => frame.action === 'join')).toMatchObject({
      userId: target.user.id,
    });
    expect(
      rows(
        `SELECT details FROM audit_log WHERE server_id = '${id}' AND action = 'member_timed_out' ORDER BY created_at`,
      ).map((details) => (JSON.parse(details) as { minutes: number }).minutes),
    ).toEqual([10, 0]);
  });
});

describe('server settings', () => {
  const everyoneElse: Array<{ who: Who; status: number; error: string }> = [
    { who: 'mod', status: 403, error: texts.noRight },
    { who: 'senior', status: 403, error: texts.noRight },
    { who: 'plain', status: 403, error: texts.noRight },
    { who: 'stranger', status: 404, error: texts.noServer },
    { who: 'signedOut', status: 401, error: texts.signedOut },
  ];

  it('are saved by the owner and announced to the members', async () => {
    const { id } = await newServer('Alt');
    const watcher = await open.signIn(server, plain.token);
    const changes = { name: '  Neu  ', description: 'Treffpunkt', banner_height: 0 };
    const answer = await call(server, 'PATCH', `/servers/${id}`, changes, owner.token);
    expect(answer.status).toBe(200);
    expect(answer.body).toMatchObject({
      id,
      name: 'Neu',
      description: 'Treffpunkt',
      banner_height: 0,
      owner_id: owner.user.id,
    });
    const frame = await watcher.next('server_updated');
    expect(frame.server).toEqual(answer.body);
    const [details] = rows(`SELECT details FROM audit_log WHERE server_id = '${id}' AND action = 'server_updated'`);
    expect(JSON.parse(details!)).toEqual({
      name: 'Neu',
      previousName: 'Alt',
      description: 'Treffpunkt',
      banner_height: 0,
    });
    expect(rows(`SELECT name, description, banner_height FROM servers WHERE id = '${id}'`)).toEqual([
      'Neu|Treffpunkt|0',
    ]);
  });

  it.each([
    { body: { name: '   ' }, error: 'Bitte gib einen Servernamen ein.' },
    { body: { name: 'x'.repeat(101) }, error: 'Der Servername darf höchstens 100 Zeichen lang sein.' },
    { body: { description: 'x'.repeat(1001) }, error: 'Die Beschreibung darf höchstens 1000 Zeichen lang sein.' },
    { body: { banner_height: 100 }, error: 'Die Banner-Größe muss 0 (aus), 60, 120 oder 200 Pixel betragen.' },
  ])('refuses $body', async ({ body, error }) => {
    const { id } = await newServer('Fest');
    expectRefusal(await call(server, 'PATCH', `/servers/${id}`, body, owner.token), 400, error);
    expect(rows(`SELECT name, banner_height FROM servers WHERE id = '${id}'`)).toEqual(['Fest|60']);
  });

  it('are changed by nobody but the owner', async () => {
    const { id } = await newServer('Fest');
    for (const { who, status, error } of everyoneElse) {
      const answer = await call(server, 'PATCH', `/servers/${id}`, { name: 'Übernommen' }, tokenOf(who));
      expectRefusal(answer, status, error);
    }
    expect(rows(`SELECT name FROM servers WHERE id = '${id}'`)).toEqual(['Fest']);
    expect(count('audit_log', `server_id = '${id}' AND action = 'server_updated'`)).toBe(0);
  });

  it.each([
    { kind: 'icon', route: 'server-icon' },
    { kind: 'banner', route: 'server-banner' },
  ])('take a new $kind from the owner, judged by its bytes', async ({ kind, route }) => {
    const { id } = await newServer();
    const watcher = await open.signIn(server, plain.token);
    const send = (bytes: Buffer, who: Who, field = kind, type = 'image/png') => {
      const form = new FormData();
      form.append(field, new Blob([new Uint8Array(bytes)], { type }), 'bild.png');
      const token = tokenOf(who);
      return fetch(`${server.origin}/api/upload/${route}/${id}`, {
        method: 'POST',
        headers: token ? { Authorization: `Bearer ${token}` } : {},
        body: form,
      });
    };
    for (const { who, status, error } of everyoneElse) {
      const refused = await send(png, who);
      expect(refused.status).toBe(status);
      expect(await refused.json()).toEqual({ error });
    }
    const notAPicture = await send(Buffer.from('<svg onload="x"></svg>'), 'owner', kind, 'image/png');
    expect(notAPicture.status).toBe(400);
    expect(await notAPicture.json()).toEqual({ error: 'Bitte wähle ein Bild (PNG, JPEG, GIF oder WebP).' });
    expect(rows(`SELECT COALESCE(${kind}, 'keins') FROM servers WHERE id = '${id}'`)).toEqual(['keins']);

    const before = rows(`SELECT updated_at FROM servers WHERE id = '${id}'`)[0]!;
    const stored = await send(png, 'owner', kind, 'application/octet-stream');
    expect(stored.status).toBe(200);
    const answer = (await stored.json()) as Record<string, string>;
    expect(Object.keys(answer)).toEqual([kind]);
    expect(answer[kind]).toMatch(/^\/uploads\/[0-9a-f]{64}\.png$/);
    const picture = await fetch(`${server.origin}/api${answer[kind]}`);
    expect(Buffer.from(await picture.arrayBuffer())).toEqual(png);
    const frame = await watcher.next('server_updated');
    expect(frame.server).toMatchObject({ id, [kind]: answer[kind] });
    const [path, updatedAt] = rows(`SELECT ${kind}, updated_at FROM servers WHERE id = '${id}'`)[0]!.split('|');
    expect(path).toBe(answer[kind]);
    expect(updatedAt! > before).toBe(true);
    expect(
      count('audit_log', `server_id = '${id}' AND action = 'server_updated' AND details LIKE '%${answer[kind]}%'`),
    ).toBe(1);
  });
  it('take pictures up to 8 MiB only', async () => {
    const { id } = await newServer();
    const sendIcon = (size: number) => {
      const bytes = Buffer.alloc(size);
      png.copy(bytes);
      const form = new FormData();
      form.append('icon', new Blob([new Uint8Array(bytes)], { type: 'image/png' }), 'gross.png');
      return fetch(`${server.origin}/api/upload/server-icon/${id}`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${owner.token}` },
        body: form,
      });
    };
    const tooLarge = await sendIcon(8 * 1024 * 1024 + 1);
    expect(tooLarge.status).toBe(400);
    expect(await tooLarge.json()).toEqual({ error: 'Das Bild ist zu groß: höchstens 8 MB sind möglich.' });
    expect(rows(`SELECT COALESCE(icon, 'keins') FROM servers WHERE id = '${id}'`)).toEqual(['keins']);
    const largest = await sendIcon(8 * 1024 * 1024);
    expect(largest.status).toBe(200);
    const { icon } = (await largest.json()) as { icon: string };
    expect(rows(`SELECT icon FROM servers WHERE id = '${id}'`)).toEqual([icon]);
  });
});

describe('deleting a server', () => {
  it('is refused to everyone but the owner', async () => {
    const { id } = await newServer();
    for (const { who, status, error } of [
      { who: 'mod' as Who, status: 403, error: texts.noRight },
      { who: 'senior' as Who, status: 403, error: texts.noRight },
      { who: 'stranger' as Who, status: 404, error: texts.noServer },
      { who: 'signedOut' as Who, status: 401, error: texts.signedOut },
    ]) {
      expectRefusal(await call(server, 'DELETE', `/servers/${id}`, undefined, tokenOf(who)), status, error);
    }
    expect(count('servers', `id = '${id}'`)).toBe(1);
  });

  it('removes everything it held and tells its members, freeing its voice seats', async () => {
    const { id } = await newServer('Weg');
    const other = await newServer('Bleibt');
    const channels = await call(server, 'GET', `/servers/${id}/channels`, undefined, owner.token);
    const list = (channels.body as unknown as { channels: Array<{ id: string; type: string }> }).channels;
    const text = list.find((channel) => channel.type === 'text')!;
    const voice = list.find((channel) => channel.type === 'voice')!;
    const ownerClient = await open.signIn(server, owner.token);
    const memberClient = await open.signIn(server, plain.token);
    ownerClient.send({ type: 'join_channel', channelId: text.id });
    await ownerClient.next('message_history');
    ownerClient.send({ type: 'send_message', content: 'Tschüss', replyTo: null, attachment: null });
    const messageId = ((await ownerClient.next('new_message')).message as { id: string }).id;
    await call(
      server,
      'POST',
      `/channels/${text.id}/messages/${messageId}/reactions/${encodeURIComponent('👋')}`,
      undefined,
      plain.token,
    );
    await call(server, 'POST', '/bookmarks', { messageId }, plain.token);
    await call(server, 'POST', `/servers/${id}/categories`, { name: 'Archiv' }, owner.token);
    await call(server, 'POST', `/servers/${id}/bans/${stranger.user.id}`, {}, owner.token);
    await call(server, 'POST', `/servers/${id}/members/${target.user.id}/timeout`, { durationMinutes: 5 }, owner.token);
    memberClient.send({ type: 'voice_join', channelId: voice.id });
    await ownerClient.next('voice_state_update', (frame) => frame.action === 'join');
    expect(count('audit_log', `server_id = '${id}'`)).toBeGreaterThan(0);

    expect(await call(server, 'DELETE', `/servers/${id}`, undefined, owner.token)).toMatchObject({ status: 200 });
    expect(await memberClient.next('voice_state_update', (frame) => frame.action === 'leave')).toMatchObject({
      userId: plain.user.id,
      channelId: null,
    });
    for (const [client, who] of [
      [memberClient, plain],
      [ownerClient, owner],
    ] as const) {
      expect({ who: who.user.id, frame: await client.next('server_deleted') }).toEqual({
        who: who.user.id,
        frame: { type: 'server_deleted', serverId: id },
      });
    }

    const byServer = [
      'servers|id',
      'roles|server_id',
      'members|server_id',
      'member_roles|server_id',
      'categories|server_id',
      'channels|server_id',
      'bans|server_id',
      'server_mutes|server_id',
      'audit_log|server_id',
    ];
    for (const entry of byServer) {
      const [table, column] = entry.split('|');
      expect({ table, rows: count(table!, `${column} = '${id}'`) }).toEqual({ table, rows: 0 });
    }
    expect(count('messages', `id = '${messageId}'`)).toBe(0);
    expect(count('reactions', `message_id = '${messageId}'`)).toBe(0);
    expect(count('bookmarks', `message_id = '${messageId}'`)).toBe(0);
    expect(count('permission_overwrites', `channel_id IN ('${text.id}', '${voice.id}')`)).toBe(0);
    // The other server keeps everything.
    expect(count('members', `server_id = '${other.id}'`)).toBe(6);
    const servers = await call(server, 'GET', '/servers', undefined, plain.token);
    expect((servers.body as unknown as Array<{ id: string }>).map((s) => s.id)).not.toContain(id);
    expectRefusal(await call(server, 'GET', `/servers/${id}/channels`, undefined, owner.token), 404, texts.noServer);
  });
});

describe('the audit log of channel management', () => {
  it('records new categories, changed channel settings and visibility, each with who did it', async () => {
    const { id } = await newServer('Protokoll');
    const category = await call(server, 'POST', `/servers/${id}/categories`, { name: 'Spiele' }, owner.token);
    const channel = await call(server, 'POST', `/servers/${id}/channels`, { name: 'lobby', type: 'text' }, owner.token);
    const channelId = channel.body.id as string;
    const settings = { name: 'halle', topic: '', slowmode_seconds: 5, is_nsfw: false, user_limit: 0 };
    expect((await call(server, 'PATCH', `/servers/${id}/channels/${channelId}`, settings, owner.token)).status).toBe(
      200,
    );
    expect((await call(server, 'PATCH', `/servers/${id}/visibility`, { is_public: true }, owner.token)).status).toBe(
      200,
    );
    // A refused change leaves no entry.
    expectRefusal(
      await call(server, 'PATCH', `/servers/${id}/channels/${channelId}`, { name: 'heimlich' }, plain.token),
      403,
      texts.noRight,
    );

    const entries = rows(
      `SELECT action, actor_id, details FROM audit_log WHERE server_id = '${id}' ` +
        `AND action IN ('category_created', 'channel_updated', 'server_updated') ORDER BY action`,
    ).map((row) => {
      const [action, actorId, details] = row.split('|');
      return { action, actorId, details: JSON.parse(details!) as unknown };
    });
    expect(entries).toEqual([
      { action: 'category_created', actorId: owner.user.id, details: { categoryId: category.body.id, name: 'Spiele' } },
      { action: 'channel_updated', actorId: owner.user.id, details: { channelId, name: 'halle' } },
      { action: 'server_updated', actorId: owner.user.id, details: { is_public: true } },
    ]);
  });
});
