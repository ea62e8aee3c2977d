import { readFileSync } from 'node:fs';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, OpenClients, queryRows, type GatewayClient } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

interface Channel {
  id: string;
  name: string;
  type: string;
}
interface Message {
  id: string;
  user_id: string;
  username: string;
  avatar: string | null;
  content: string;
  reactions: Array<{ emoji: string; count: number }>;
}
interface Webhook {
  id: string;
  name: string;
  token: string | null;
  url: string | null;
  channel_id: string;
}
interface Role {
  id: string;
  name: string;
}

const MANAGE_CHANNELS = 32;
const MANAGE_ROLES = 64;

let server: TestServer;
// `moderator` holds the role "Moderation" (MANAGE_CHANNELS and MANAGE_ROLES); `member` only the everyone role.
let owner: Account, moderator: Account, member: Account, second: Account, stranger: Account;
let serverId: string, inviteCode: string;
let general: Channel, quiet: Channel, voice: Channel;
let moderation: Role;
const open = new OpenClients();

const signIn = (account: Account) => open.signIn(server, account.token);

async function follow(client: GatewayClient, channel: Channel): Promise<Message[]> {
  client.send({ type: 'join_channel', channelId: channel.id });
  return (await client.next('message_history')).messages as Message[];
}

async function post(client: GatewayClient, content: string): Promise<Message> {
  client.send({ type: 'send_message', content, replyTo: null, attachment: null });
  return (await client.next('new_message', (f) => (f.message as Message).content === content)).message as Message;
}

const count = (table: string, where: string) =>
  Number(queryRows(server, `SELECT COUNT(*) FROM ${table} WHERE ${where}`)[0]);

async function createRole(name: string, permissions = 3): Promise<Role> {
  const made = await call(server, 'POST', `/servers/${serverId}/roles`, { name, permissions }, owner.token);
  expect(made.status).toBe(201);
  return made.body as unknown as Role;
}

const giveRole = async (account: Account, role: Role) =>
  expect(
    (
      await call(
        server,
        'POST',
        `/servers/${serverId}/members/${account.user.id}/roles/${role.id}`,
        undefined,
        owner.token,
      )
    ).status,
  ).toBe(200);

async function roleNamesOf(account: Account): Promise<string[]> {
  const answer = await call(
    server,
    'GET',
    `/servers/${serverId}/members/${account.user.id}/roles`,
    undefined,
    owner.token,
  );
  return (answer.body as unknown as Role[]).map((role) => role.name).sort();
}

const join = async (account: Account) =>
  expect((await call(server, 'POST', `/servers/join/${inviteCode}`, undefined, account.token)).status).toBe(200);

const makeChannel = async (name: string, type: string) =>
  (await call(server, 'POST', `/servers/${serverId}/channels`, { name, type, category_id: null }, owner.token))
    .body as unknown as Channel;

async function auditActions(): Promise<Array<{ action: string; username: string; details: Record<string, unknown> }>> {
  const answer = await call(server, 'GET', `/servers/${serverId}/audit-log?limit=100`, undefined, owner.token);
  expect(answer.status).toBe(200);
  return answer.body as unknown as Array<{ action: string; username: string; details: Record<string, unknown> }>;
}

beforeAll(async () => {
  server = await startServer();
  [owner, moderator, member, second, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Moderator'),
    register(server, 'Member'),
    register(server, 'Second'),
    register(server, 'Stranger'),
  ]);
  const created = await call(server, 'POST', '/servers', { name: 'Werkstatt' }, owner.token);
  serverId = created.body.id as string;
  inviteCode = created.body.invite_code as string;
  for (const account of [moderator, member, second]) await join(account);
  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, owner.token);
  general = (list.body as unknown as { channels: Channel[] }).channels.find((channel) => channel.type === 'text')!;
  quiet = await makeChannel('ruhig', 'text');
  voice = await makeChannel('sprechen', 'voice');
  moderation = await createRole('Moderation', 3 | MANAGE_CHANNELS | MANAGE_ROLES);
  await giveRole(moderator, moderation);
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

describe('webhooks', () => {
  const createWebhook = async (name: string, channel = general, account = owner) => {
    const answer = await call(server, 'POST', `/channels/${channel.id}/webhooks`, { name }, account.token);
    expect(answer.status, JSON.stringify(answer.body)).toBe(201);
    return answer.body as unknown as Webhook;
  };
  const postThrough = (address: string, body: unknown) =>
    fetch(address, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });

  it('issues its address once, keeps only a hash, and posts arrive live with the webhook as author', async () => {
    const webhook = await createWebhook('  Baubot  ');
    expect(webhook.name).toBe('Baubot');
    expect(webhook.token).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(webhook.url).toBe(`${server.origin}/api/webhooks/${webhook.id}/${webhook.token!}`);
    const stored = queryRows(server, `SELECT token_hash FROM webhooks WHERE id = '${webhook.id}'`);
    expect(stored).toHaveLength(1);
    expect(stored[0]).toMatch(/^[0-9a-f]{64}$/);
    expect(queryRows(server, `SELECT COUNT(*) FROM webhooks WHERE token_hash LIKE '%${webhook.token!}%'`)).toEqual([
      '0',
    ]);
    const listed = await call(server, 'GET', `/channels/${general.id}/webhooks`, undefined, owner.token);
    expect(listed.body).toContainEqual(expect.objectContaining({ id: webhook.id, name: 'Baubot', token: null }));

    const reader = await signIn(member);
    await follow(reader, general);
    const answer = await postThrough(webhook.url!, {
      content: 'Build #42 ist grün',
      username: 'CI',
      avatar_url: 'https://bilder.example/ci.png',
    });
    expect(answer.status).toBe(200);
    const arrived = (await reader.next('new_message')).message as Message;
    expect(arrived).toMatchObject({
      content: 'Build #42 ist grün',
      user_id: webhook.id,
      username: 'CI',
      avatar: 'https://bilder.example/ci.png',
    });
    // Without a display name the webhook's own name is shown.
    expect((await postThrough(webhook.url!, { content: 'zweiter' })).status).toBe(200);
    expect(((await reader.next('new_message')).message as Message).username).toBe('Baubot');

    // Nobody, not even the webhook's maker, edits what the webhook posted.
    const maker = await signIn(owner);
    await follow(maker, general);
    maker.send({ type: 'edit_message', messageId: arrived.id, content: 'umgeschrieben' });
    expect((await maker.next('message_error')).error).toBe('Nur eigene Nachrichten lassen sich bearbeiten.');
  });

  it('stores nothing for a wrong token, a deleted webhook or a bad post', async () => {
    const webhook = await createWebhook('Pförtner');
    const base = `${server.origin}/api/webhooks/${webhook.id}/`;
    const before = count('messages', `channel_id = '${general.id}'`);
    const cases: Array<[string, unknown, number]> = [
      [`${base}${'A'.repeat(43)}`, { content: 'falscher Schlüssel' }, 404],
      [`${base}${webhook.token!.slice(0, 42)}`, { content: 'zu kurz' }, 404],
      [
        `${server.origin}/api/webhooks/00000000-0000-4000-8000-000000000000/${webhook.token!}`,
        { content: 'fremd' },
        404,
      ],
      [webhook.url!, {}, 400],
      [webhook.url!, { content: '   ' }, 400],
      [webhook.url!, { content: 'x'.repeat(4001) }, 400],
      [webhook.url!, { content: 'Bild', avatar_url: 'javascript:alert(1)' }, 400],
      [webhook.url!, { content: 'Name', username: 'n'.repeat(81) }, 400],
    ];
    for (const [address, body, status] of cases) {
      const answer = await postThrough(address, body);
      expect(answer.status, `${address} ${JSON.stringify(body)}`).toBe(status);
      expect(((await answer.json()) as { error: string }).error).toBeTruthy();
    }
    expect((await call(server, 'DELETE', `/webhooks/${webhook.id}`, undefined, owner.token)).status).toBe(200);
    expect((await postThrough(webhook.url!, { content: 'nach dem Löschen' })).status).toBe(404);
    expect(count('messages', `channel_id = '${general.id}'`)).toBe(before);
  });

  it('gives a webhook a new address: the old one stops working at once, the new one is answered once', async () => {
    const webhook = await createWebhook('Umzug');
    const renewed = await call(server, 'POST', `/webhooks/${webhook.id}/renew`, undefined, owner.token);
    expect(renewed).toMatchObject({ status: 200, body: { id: webhook.id, name: 'Umzug', channel_id: general.id } });
    const fresh = renewed.body as unknown as Webhook;
    expect(fresh.token).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(fresh.token).not.toBe(webhook.token);
    expect(fresh.url).toBe(`${server.origin}/api/webhooks/${webhook.id}/${fresh.token!}`);
    const listed = await call(server, 'GET', `/channels/${general.id}/webhooks`, undefined, owner.token);
    expect(listed.body).toContainEqual(expect.objectContaining({ id: webhook.id, token: null, url: null }));

    const before = count('messages', `channel_id = '${general.id}'`);
    expect((await postThrough(webhook.url!, { content: 'alte Adresse' })).status).toBe(404);
    expect(count('messages', `channel_id = '${general.id}'`)).toBe(before);
    expect((await postThrough(fresh.url!, { content: 'neue Adresse' })).status).toBe(200);
    expect(count('messages', `channel_id = '${general.id}'`)).toBe(before + 1);
    const unknown = await call(server, 'POST', '/webhooks/gibt-es-nicht/renew', undefined, owner.token);
    expect(unknown).toMatchObject({ status: 404, body: { error: 'Webhook nicht gefunden.' } });
  });

  it('paces posts per webhook and says when to try again', async () => {
    const webhook = await createWebhook('Eilig', quiet);
    const statuses: number[] = [];
    let retryAfter: string | null = null;
    for (let i = 0; i < 31; i += 1) {
      const answer = await postThrough(webhook.url!, { content: `Meldung ${i}` });
      statuses.push(answer.status);
      if (answer.status === 429) retryAfter = answer.headers.get('Retry-After');
    }
    expect(statuses.filter((status) => status === 200)).toHaveLength(30);
    expect(statuses[30]).toBe(429);
    expect(Number(retryAfter)).toBeGreaterThan(0);
    expect(count('messages', `channel_id = '${quiet.id}'`)).toBe(30);
  });

  it('takes MANAGE_CHANNELS in a text channel to make, list, renew and delete', async () => {
    const mine = await createWebhook('Vom Moderator', general, moderator);
    const table: Array<[string, Account | undefined, number, number, number]> = [
      // who, account, create, list, renew and delete
      ['member', member, 403, 403, 403],
      ['stranger', stranger, 404, 404, 404],
      ['signed out', undefined, 401, 401, 401],
    ];
    for (const [who, account, create, list, remove] of table) {
      expect((await call(server, 'POST', `/webhooks/${mine.id}/renew`, undefined, account?.token)).status, who).toBe(
        remove,
      );
      expect(
        (await call(server, 'POST', `/channels/${general.id}/webhooks`, { name: 'x' }, account?.token)).status,
        who,
      ).toBe(create);
      expect(
        (await call(server, 'GET', `/channels/${general.id}/webhooks`, undefined, account?.token)).status,
        who,
      ).toBe(list);
      expect((await call(server, 'DELETE', `/webhooks/${mine.id}`, undefined, account?.token)).status, who).toBe(
        remove,
      );
    }
    expect((await call(server, 'POST', `/channels/${voice.id}/webhooks`, { name: 'x' }, owner.token)).status).toBe(400);
    expect((await call(server, 'POST', `/channels/${general.id}/webhooks`, { name: '  ' }, owner.token)).status).toBe(
      400,
    );
    // The refused renewals left the address as it was.
    expect((await postThrough(mine.url!, { content: 'noch da' })).status).toBe(200);
    expect((await call(server, 'POST', `/webhooks/${mine.id}/renew`, undefined, moderator.token)).status).toBe(200);
    expect((await call(server, 'DELETE', `/webhooks/${mine.id}`, undefined, moderator.token)).status).toBe(200);
  });
});

describe('AutoMod', () => {
  const automodPath = () => `/servers/${serverId}/automod`;
  const save = (body: Record<string, unknown>, account = owner) =>
    call(server, 'PUT', automodPath(), body, account.token);
  const rules = {
    enabled: true,
    banned_words: [' Ärger ', '', 'Mist', 'mist'],
    spam_enabled: false,
    spam_threshold: 5,
    spam_window_seconds: 5,
  };

  it('starts switched off, keeps trimmed words once, and takes numbers as text', async () => {
    expect((await call(server, 'GET', automodPath(), undefined, owner.token)).body).toEqual({
      enabled: false,
      banned_words: [],
      spam_enabled: false,
      spam_threshold: 5,
      spam_window_seconds: 5,
    });
    const saved = await save({ ...rules, spam_threshold: '7', spam_window_seconds: '12' });
    expect(saved.status).toBe(200);
    expect(saved.body).toEqual({
      enabled: true,
      banned_words: ['Ärger', 'Mist'],
      spam_enabled: false,
      spam_threshold: 7,
      spam_window_seconds: 12,
    });
    expect((await call(server, 'GET', automodPath(), undefined, owner.token)).body).toEqual(saved.body);
  });

  it('refuses settings outside their ranges and readers without the right', async () => {
    const refused: Array<Record<string, unknown>> = [
      { spam_threshold: 1 },
      { spam_threshold: 31 },
      { spam_window_seconds: 0 },
      { spam_window_seconds: 61 },
      { spam_threshold: 'viele' },
      { banned_words: 'Mist' },
      { banned_words: ['w'.repeat(101)] },
    ];
    for (const body of refused) {
      const answer = await save({ ...rules, ...body });
      expect(answer.status, JSON.stringify(body)).toBe(400);
      expect(answer.body.error).toBeTruthy();
    }
    const table: Array<[Account | undefined, number]> = [
      [moderator, 403],
      [member, 403],
      [stranger, 404],
      [undefined, 401],
    ];
    for (const [account, status] of table) {
      expect((await call(server, 'GET', automodPath(), undefined, account?.token)).status).toBe(status);
      expect((await call(server, 'PUT', automodPath(), rules, account?.token)).status).toBe(status);
    }
  });

  it('blocks banned words in messages and edits, on word boundaries, and never for the owner', async () => {
    expect((await save(rules)).status).toBe(200);
    const writer = await signIn(member);
    const reader = await signIn(second);
    const ownerClient = await signIn(owner);
    await follow(writer, general);
    await follow(reader, general);
    await follow(ownerClient, general);
    const verdicts: Array<[string, boolean]> = [
      ['So ein ÄRGER!', true],
      ['mist.', true],
      ['(Mist)', true],
      ['Mistkerl und Klassemist', false],
      ['ärgerlich', false],
      ['alles gut', false],
    ];
    for (const [content, blocked] of verdicts) {
      writer.send({ type: 'send_message', content, replyTo: null, attachment: null });
      if (blocked) {
        expect((await writer.next('automod_blocked')).reason, content).toMatch(/gesperrt/);
      } else {
        await reader.next('new_message', (f) => (f.message as Message).content === content);
      }
    }
    await caughtUp(reader);
    expect(reader.received('new_message').map((frame) => (frame.message as Message).content)).not.toContain(
      'So ein ÄRGER!',
    );
    expect(count('messages', `content IN ('So ein ÄRGER!', 'mist.', '(Mist)')`)).toBe(0);

    const harmless = await post(writer, 'harmlos');
    writer.send({ type: 'edit_message', messageId: harmless.id, content: 'jetzt mit Mist' });
    expect((await writer.next('automod_blocked')).reason).toMatch(/gesperrt/);
    expect(queryRows(server, `SELECT content FROM messages WHERE id = '${harmless.id}'`)).toEqual(['harmlos']);

    await post(ownerClient, 'Der Owner darf Mist sagen');
    expect(ownerClient.received('automod_blocked')).toHaveLength(0);
  });

  it('blocks banned words in forum posts and replies too', async () => {
    expect((await save(rules)).status).toBe(200);
    const forum = await makeChannel('fragen', 'forum');
    const postPath = `/channels/${forum.id}/forum/posts`;
    const refused = await call(
      server,
      'POST',
      postPath,
      { title: 'So ein Mist', content: 'hilfe', tagIds: [] },
      member.token,
    );
    expect(refused.status).toBe(403);
    expect(refused.body.error).toMatch(/gesperrt/);
    const accepted = await call(
      server,
      'POST',
      postPath,
      { title: 'Frage', content: 'hilfe', tagIds: [] },
      member.token,
    );
    expect(accepted.status).toBe(201);
    const writer = await signIn(member);
    await follow(writer, general);
    writer.send({ type: 'send_message', content: 'Ärger!', threadId: accepted.body.id as string });
    expect((await writer.next('automod_blocked')).reason).toMatch(/gesperrt/);
    expect(count('thread_messages', `content = 'Ärger!'`)).toBe(0);
  });

  it.each([
    { spam_enabled: true, spam_threshold: 3, sends: 5, delivered: 3 },
    { spam_enabled: true, spam_threshold: 2, sends: 3, delivered: 2 },
    { spam_enabled: false, spam_threshold: 2, sends: 4, delivered: 4 },
  ])(
    'limits a member to the threshold within the window: %o',
    async ({ spam_enabled, spam_threshold, sends, delivered }) => {
      expect((await save({ ...rules, spam_enabled, spam_threshold, spam_window_seconds: 60 })).status).toBe(200);
      const newcomer = await register(server, 'Eilig');
      await join(newcomer);
      const writer = await signIn(newcomer);
      await follow(writer, quiet);
      const tag = `spam-${spam_threshold}-${String(spam_enabled)}-${Date.now()}`;
      for (let i = 0; i < sends; i += 1)
        writer.send({ type: 'send_message', content: `${tag} ${i}`, replyTo: null, attachment: null });
      for (let i = 0; i < delivered; i += 1)
        await writer.next('new_message', (f) => (f.message as Message).content === `${tag} ${i}`);
      await caughtUp(writer);
      const blocked = writer.received('automod_blocked');
      expect(blocked).toHaveLength(sends - delivered);
      for (const frame of blocked) expect(frame.reason).toMatch(/zu schnell/);
      expect(count('messages', `content LIKE '${tag}%'`)).toBe(delivered);
      // The owner is never paced.
      const ownerClient = await signIn(owner);
      await follow(ownerClient, quiet);
      for (let i = 0; i < sends; i += 1) await post(ownerClient, `${tag} owner ${i}`);
      await save({ ...rules, enabled: false });
    },
  );
});

describe('reaction roles', () => {
  const bindingsPath = () => `/servers/${serverId}/reaction-roles`;
  const react = (account: Account, channel: Channel, message: Message, emoji: string) =>
    call(
      server,
      'POST',
      `/channels/${channel.id}/messages/${message.id}/reactions/${encodeURIComponent(emoji)}`,
      undefined,
      account.token,
    );

  it('gives the bound role while the reaction stays, and removing the message ends the binding', async () => {
    const gamer = await createRole('Gamer');
    const ownerClient = await signIn(owner);
    await follow(ownerClient, general);
    const message = await post(ownerClient, 'Reagiere für Rollen');
    const bound = await call(
      server,
      'POST',
      bindingsPath(),
      { channelId: general.id, messageId: ` ${message.id} `, emoji: ' 🎮 ', roleId: gamer.id },
      owner.token,
    );
    expect(bound.status, JSON.stringify(bound.body)).toBe(200);
    const listed = (await call(server, 'GET', bindingsPath(), undefined, owner.token)).body as unknown as Array<
      Record<string, string>
    >;
    expect(listed).toContainEqual(
      expect.objectContaining({ emoji: '🎮', channel_name: general.name, role_name: 'Gamer', role_color: '#99aab5' }),
    );

    const watcher = await signIn(second);
    expect((await react(member, general, message, '🎮')).status).toBe(200);
    await watcher.next('refresh_members');
    expect(await roleNamesOf(member)).toContain('Gamer');
    expect((await react(member, general, message, '🎮')).status).toBe(200);
    expect(await roleNamesOf(member)).not.toContain('Gamer');
    // Another emoji on the same message gives nothing.
    expect((await react(member, general, message, '👍')).status).toBe(200);
    expect(await roleNamesOf(member)).not.toContain('Gamer');

    expect(
      (
        await call(
          server,
          'POST',
          bindingsPath(),
          { channelId: general.id, messageId: message.id, emoji: '🎮', roleId: gamer.id },
          owner.token,
        )
      ).status,
    ).toBe(409);
    ownerClient.send({ type: 'delete_message', messageId: message.id });
    await ownerClient.next('message_deleted');
    expect(count('reaction_roles', `message_id = '${message.id}'`)).toBe(0);
  });

  it('posts a message with its reactions and binds every pair; deleting a role removes its binding', async () => {
    const red = await createRole('Team Rot');
    const blue = await createRole('Team Blau');
    const reader = await signIn(member);
    await follow(reader, general);
    const answer = await call(
      server,
      'POST',
      `${bindingsPath()}/post`,
      {
        channelId: general.id,
        content: 'Wähle dein Team',
        pairs: [
          { emoji: '🔴', roleId: red.id },
          { emoji: ' 🔵 ', roleId: blue.id },
        ],
      },
      owner.token,
    );
    expect(answer.status, JSON.stringify(answer.body)).toBe(200);
    const message = (await reader.next('new_message', (f) => (f.message as Message).content === 'Wähle dein Team'))
      .message as Message;
    const update = await reader.next('reaction_update', (f) => f.messageId === message.id);
    expect((update.reactions as Message['reactions']).map((reaction) => reaction.emoji)).toEqual(['🔴', '🔵']);
    expect(count('reaction_roles', `message_id = '${message.id}'`)).toBe(2);
    // The poster's own reactions gave nobody a role.
    expect(await roleNamesOf(owner)).not.toContain('Team Rot');

    expect((await react(member, general, message, '🔵')).status).toBe(200);
    expect(await roleNamesOf(member)).toContain('Team Blau');
    expect((await call(server, 'DELETE', `/servers/${serverId}/roles/${blue.id}`, undefined, owner.token)).status).toBe(
      200,
    );
    expect(count('reaction_roles', `message_id = '${message.id}'`)).toBe(1);

    const refused: Array<[Record<string, unknown>, number]> = [
      [{ channelId: general.id, content: 'leer', pairs: [] }, 400],
      [
        {
          channelId: general.id,
          content: 'doppelt',
          pairs: [
            { emoji: '🔴', roleId: red.id },
            { emoji: '🔴', roleId: red.id },
          ],
        },
        400,
      ],
      [{ channelId: general.id, content: 'kein Emoji', pairs: [{ emoji: 'rot', roleId: red.id }] }, 400],
      [{ channelId: voice.id, content: 'Sprachkanal', pairs: [{ emoji: '🔴', roleId: red.id }] }, 400],
      [
        {
          channelId: general.id,
          content: 'fremde Rolle',
          pairs: [{ emoji: '🔴', roleId: '00000000-0000-4000-8000-000000000000' }],
        },
        404,
      ],
    ];
    for (const [body, status] of refused) {
      expect(
        (await call(server, 'POST', `${bindingsPath()}/post`, body, owner.token)).status,
        JSON.stringify(body),
      ).toBe(status);
    }
    expect(count('messages', `content IN ('leer', 'doppelt', 'kein Emoji', 'Sprachkanal', 'fremde Rolle')`)).toBe(0);
  });

  it('holds the rank rules: never a role at or above the maker, and a maker who lost rank gives nothing', async () => {
    // Roles are made directly above the everyone role, so both start below "Moderation".
    const high = await createRole('Hoch');
    const low = await createRole('Niedrig');
    const reorder = await call(server, 'GET', `/servers/${serverId}/roles`, undefined, owner.token);
    const order = (reorder.body as unknown as Array<Role & { position: number }>).filter(
      (role) => role.name !== 'everyone',
    );
    const ids = order.sort((a, b) => b.position - a.position).map((role) => role.id);
    // "Hoch" goes to the top, above "Moderation"; "Niedrig" stays below it.
    const wanted = [high.id, ...ids.filter((id) => id !== high.id)];
    expect(
      (await call(server, 'PATCH', `/servers/${serverId}/roles/reorder`, { roleIds: wanted }, owner.token)).status,
    ).toBe(200);

    const ownerClient = await signIn(owner);
    await follow(ownerClient, general);
    const message = await post(ownerClient, 'Rangprobe');
    const bind = (emoji: string, role: Role, account: Account) =>
      call(
        server,
        'POST',
        bindingsPath(),
        { channelId: general.id, messageId: message.id, emoji, roleId: role.id },
        account.token,
      );
    expect((await bind('⬆️', high, moderator)).status).toBe(403);
    expect((await bind('🛡️', moderation, moderator)).status).toBe(403);
    expect((await bind('⬇️', low, moderator)).status).toBe(200);
    expect((await bind('⬇️', low, member)).status).toBe(403);
    expect((await call(server, 'GET', bindingsPath(), undefined, member.token)).status).toBe(403);
    expect((await call(server, 'GET', bindingsPath(), undefined, stranger.token)).status).toBe(404);

    expect((await react(member, general, message, '⬇️')).status).toBe(200);
    expect(await roleNamesOf(member)).toContain('Niedrig');
    // Once the maker no longer ranks above the role, reacting gives nothing.
    expect(
      (
        await call(
          server,
          'DELETE',
          `/servers/${serverId}/members/${moderator.user.id}/roles/${moderation.id}`,
          undefined,
          owner.token,
        )
      ).status,
    ).toBe(200);
    expect((await react(second, general, message, '⬇️')).status).toBe(200);
    expect(await roleNamesOf(second)).not.toContain('Niedrig');
    await giveRole(moderator, moderation);

    const binding = (
      (await call(server, 'GET', bindingsPath(), undefined, owner.token)).body as unknown as Array<{
        id: string;
        emoji: string;
      }>
    ).find((entry) => entry.emoji === '⬇️')!;
    expect((await call(server, 'DELETE', `${bindingsPath()}/${binding.id}`, undefined, member.token)).status).toBe(403);
    expect((await call(server, 'DELETE', `${bindingsPath()}/${binding.id}`, undefined, owner.token)).status).toBe(200);
    expect(count('reaction_roles', `id = '${binding.id}'`)).toBe(0);
  });
});

describe('audit log', () => {
  it('records each administrative action with its actor, newest first', async () => {
    const ownerClient = await signIn(owner);
    const writer = await signIn(member);
    await follow(ownerClient, general);
    await follow(writer, general);
    const doomed = await post(writer, 'wird moderiert');
    ownerClient.send({ type: 'delete_message', messageId: doomed.id });
    await writer.next('message_deleted');
    const own = await post(writer, 'nehme ich zurück');
    writer.send({ type: 'delete_message', messageId: own.id });
    await writer.next('message_deleted', (f) => f.messageId === own.id);

    const webhook = (await call(server, 'POST', `/channels/${general.id}/webhooks`, { name: 'Protokoll' }, owner.token))
      .body as unknown as Webhook;
    await call(server, 'DELETE', `/webhooks/${webhook.id}`, undefined, owner.token);
    await call(server, 'PUT', `/servers/${serverId}/automod`, { enabled: false }, owner.token);
    const role = await createRole('Kurzlebig');
    await call(server, 'PATCH', `/servers/${serverId}/roles/${role.id}`, { ...role, name: 'Umbenannt' }, owner.token);
    await call(server, 'DELETE', `/servers/${serverId}/roles/${role.id}`, undefined, owner.token);
    await call(server, 'PATCH', `/servers/${serverId}`, { name: 'Werkstatt', description: 'neu' }, owner.token);

    const entries = await auditActions();
    const expected: Array<[string, Record<string, unknown>]> = [
      ['message_deleted', { messageId: doomed.id, author: member.user.username }],
      ['webhook_created', { webhookId: webhook.id, name: 'Protokoll' }],
      ['webhook_deleted', { webhookId: webhook.id }],
      ['automod_updated', { enabled: false }],
      ['role_created', { roleId: role.id }],
      ['role_updated', { roleId: role.id, name: 'Umbenannt' }],
      ['role_deleted', { roleId: role.id }],
      ['server_updated', {}],
      ['reaction_role_created', {}],
      ['reaction_role_deleted', {}],
      ['channel_created', {}],
    ];
    // Each action is there, done by the owner, with the facts it concerned.
    for (const [action, details] of expected) {
      const entry = entries.find(
        (each) =>
          each.action === action &&
          each.username === owner.user.username &&
          Object.entries(details).every(([key, value]) => each.details[key] === value),
      );
      expect(entry, `${action} ${JSON.stringify(details)}`).toBeDefined();
    }
    // Taking back one's own message is no moderation.
    expect(entries.some((entry) => entry.details.messageId === own.id)).toBe(false);
    const times = entries.map((entry) => (entry as unknown as { created_at: string }).created_at);
    expect([...times].sort().reverse()).toEqual(times);
  });

  it('answers the names that what an entry names by id has now; a thing that is gone has none', async () => {
    const renamed = await makeChannel('vorher', 'text');
    await call(server, 'PATCH', `/servers/${serverId}/channels/${renamed.id}`, { name: 'nachher' }, owner.token);
    const doomed = await makeChannel('vergänglich', 'text');
    await call(server, 'DELETE', `/servers/${serverId}/channels/${doomed.id}`, undefined, owner.token);
    const role = await createRole('Helfer');
    await giveRole(second, role);
    await call(server, 'PATCH', `/servers/${serverId}/roles/${role.id}`, { ...role, name: 'Helferin' }, owner.token);

    type Line = { action: string; details: Record<string, unknown>; names: Record<string, string> };
    const entries = (await call(server, 'GET', `/servers/${serverId}/audit-log?limit=10`, undefined, owner.token))
      .body as unknown as Line[];
    const find = (action: string, key: string, id: string) =>
      entries.find((entry) => entry.action === action && entry.details[key] === id);
    // Stored as written then: the name at the time stays in the details.
    expect(find('channel_created', 'channelId', renamed.id)).toMatchObject({
      details: { name: 'vorher' },
      names: { [renamed.id]: 'nachher' },
    });
    expect(find('channel_deleted', 'channelId', doomed.id)).toMatchObject({
      details: { name: 'vergänglich' },
      names: {},
    });
    expect(find('member_role_added', 'userId', second.user.id)?.names).toEqual({
      [second.user.id]: second.user.username,
      [role.id]: 'Helferin',
    });
    // Every entry carries the map, empty when its details name no id.
    for (const entry of entries) expect(typeof entry.names).toBe('object');
  });

  it("writes only the actions of the server's list of audit actions", async () => {
    const source = readFileSync(new URL('../../server/src/model/AuditAction.hpp', import.meta.url), 'utf8');
    const list = source.slice(
      source.indexOf('kAuditActionKeys'),
      source.indexOf('};', source.indexOf('kAuditActionKeys')),
    );
    const known = new Set([...list.matchAll(/"([a-z_]+)"/g)].map((match) => match[1]));
    expect(known.size).toBeGreaterThan(20);
    const entries = (await call(server, 'GET', `/servers/${serverId}/audit-log?limit=100`, undefined, owner.token))
      .body as unknown as Array<{ action: string }>;
    expect(entries.length).toBeGreaterThan(10);
    expect(entries.map((entry) => entry.action).filter((action) => !known.has(action))).toEqual([]);
  });

  it('pages newest first and is read only by administrators', async () => {
    const path = `/servers/${serverId}/audit-log`;
    const all = (await call(server, 'GET', `${path}?limit=100`, undefined, owner.token)).body as unknown as Array<{
      id: string;
    }>;
    expect(all.length).toBeGreaterThan(4);
    const first = (await call(server, 'GET', `${path}?limit=2`, undefined, owner.token)).body as unknown as Array<{
      id: string;
    }>;
    expect(first.map((entry) => entry.id)).toEqual(all.slice(0, 2).map((entry) => entry.id));
    const next = (await call(server, 'GET', `${path}?limit=2&before=${first[1]!.id}`, undefined, owner.token))
      .body as unknown as Array<{ id: string }>;
    expect(next.map((entry) => entry.id)).toEqual(all.slice(2, 4).map((entry) => entry.id));
    expect(
      ((await call(server, 'GET', `${path}?limit=0`, undefined, owner.token)).body as unknown as unknown[]).length,
    ).toBe(1);
    expect((await call(server, 'GET', `${path}?limit=viele`, undefined, owner.token)).status).toBe(400);
    const table: Array<[Account | undefined, number]> = [
      [moderator, 403],
      [member, 403],
      [stranger, 404],
      [undefined, 401],
    ];
    for (const [account, status] of table)
      expect((await call(server, 'GET', path, undefined, account?.token)).status).toBe(status);
  });
});
