import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, OpenClients, runSql } from './gatewayClient';
import { call, register, startServer, type TestServer } from './testServer';

let server: TestServer;
const open = new OpenClients();

beforeAll(async () => {
  server = await startServer();
});
afterEach(() => {
  open.closeAll();
});
afterAll(async () => {
  await server.stop();
});

interface Channel {
  id: string;
  type: string;
  position: number;
  category_id: string | null;
}

async function community() {
  const owner = await register(server, 'Owner');
  const member = await register(server, 'Member');
  const created = await call(server, 'POST', '/servers', { name: 'Einstellungen' }, owner.token);
  const serverId = created.body.id as string;
  await call(server, 'POST', `/servers/join/${created.body.invite_code as string}`, undefined, member.token);
  const channels = async (token = owner.token) =>
    (await call(server, 'GET', `/servers/${serverId}/channels`, undefined, token)).body as unknown as {
      channels: Channel[];
      categories: Array<{ id: string; position: number }>;
    };
  return { owner, member, serverId, channels, inviteCode: created.body.invite_code as string };
}

describe('mutes and channel levels', () => {
  it('reports levels in force and muted servers, and forgets expired levels', async () => {
    const { member, serverId, channels } = await community();
    const [text, voice] = (await channels(member.token)).channels;
    const future = new Date(Date.now() + 8 * 3600_000).toISOString();
    expect(
      (await call(server, 'POST', `/channels/${text!.id}/mute`, { until: future, level: 'mentions' }, member.token))
        .status,
    ).toBe(200);
    expect(
      (await call(server, 'POST', `/channels/${voice!.id}/mute`, { until: null, level: 'none' }, member.token)).status,
    ).toBe(200);
    expect((await call(server, 'POST', `/servers/${serverId}/mute`, {}, member.token)).status).toBe(200);
    const mutes = (await call(server, 'GET', '/mutes', undefined, member.token)).body as unknown as {
      channels: Array<{ channel_id: string; level: string }>;
      servers: string[];
    };
    expect(mutes.servers).toEqual([serverId]);
    expect(mutes.channels).toEqual(
      expect.arrayContaining([
        { channel_id: text!.id, level: 'mentions', until: future },
        { channel_id: voice!.id, level: 'none', until: null },
      ]),
    );

    runSql(server, `UPDATE channel_mutes SET until_at = '2020-01-01T00:00:00.000Z' WHERE channel_id = '${text!.id}'`);
    await call(server, 'DELETE', `/channels/${voice!.id}/mute`, undefined, member.token);
    await call(server, 'DELETE', `/servers/${serverId}/mute`, undefined, member.token);
    expect((await call(server, 'GET', '/mutes', undefined, member.token)).body).toEqual({ channels: [], servers: [] });
  });

  it.each([
    ['an unknown level', { until: null, level: 'laut' }, 400, 'Die Stufe muss "mentions" oder "none" sein.'],
    [
      'a malformed end',
      { until: 'morgen', level: 'none' },
      400,
      'Das Ende der Stummschaltung ist keine gültige Zeitangabe.',
    ],
    ['a missing level', { until: null }, 400, 'Das Feld "level" fehlt.'],
  ])('refuses %s', async (_case, body, status, error) => {
    const { member, channels } = await community();
    const channel = (await channels(member.token)).channels[0]!;
    expect(await call(server, 'POST', `/channels/${channel.id}/mute`, body, member.token)).toMatchObject({
      status,
      body: { error },
    });
  });

  it('refuses mutes for channels and servers the user cannot see', async () => {
    const { serverId, channels } = await community();
    const outsider = await register(server, 'Outsider');
    const channel = (await channels()).channels[0]!;
    expect(
      (await call(server, 'POST', `/channels/${channel.id}/mute`, { until: null, level: 'none' }, outsider.token))
        .status,
    ).toBe(404);
    expect((await call(server, 'POST', `/servers/${serverId}/mute`, {}, outsider.token)).status).toBe(404);
  });
});

describe('ordering', () => {
  it('stores a move into a category and tells the other members', async () => {
    const { owner, member, serverId, channels } = await community();
    const category = (await call(server, 'POST', `/servers/${serverId}/categories`, { name: 'Oben' }, owner.token))
      .body;
    const second = (await call(server, 'POST', `/servers/${serverId}/categories`, { name: 'Unten' }, owner.token)).body;
    const [text, voice] = (await channels()).channels;
    const [ownerClient, memberClient] = await Promise.all([
      open.signIn(server, owner.token),
      open.signIn(server, member.token),
    ]);

    const moved = await call(
      server,
      'POST',
      `/servers/${serverId}/channels/reorder`,
      {
        channels: [
          { id: voice!.id, position: 0, category_id: category.id },
          { id: text!.id, position: 1, category_id: category.id },
        ],
      },
      owner.token,
    );
    expect(moved.status).toBe(200);
    expect(await memberClient.next('channels_reordered')).toEqual({ type: 'channels_reordered', serverId });
    const after = (await channels()).channels;
    expect(after.find((c) => c.id === voice!.id)).toMatchObject({ position: 0, category_id: category.id });
    expect(after.find((c) => c.id === text!.id)).toMatchObject({ position: 1, category_id: category.id });

    const reordered = await call(
      server,
      'POST',
      `/servers/${serverId}/categories/reorder`,
      {
        categories: [
          { id: second.id, position: 0 },
          { id: category.id, position: 1 },
        ],
      },
      owner.token,
    );
    expect(reordered.status).toBe(200);
    expect(await memberClient.next('categories_reordered')).toEqual({ type: 'categories_reordered', serverId });
    expect((await channels()).categories.map((c) => c.id)).toEqual([second.id, category.id]);
    await caughtUp(ownerClient);
    expect(ownerClient.received('channels_reordered')).toEqual([]);
  });

  it('lets only the owner reorder and refuses foreign or malformed entries', async () => {
    const { owner, member, serverId, channels } = await community();
    const [text] = (await channels()).channels;
    const other = await community();
    const foreign = (await other.channels()).channels[0]!;
    const cases: Array<[string, unknown, number, string]> = [
      [
        member.token,
        { channels: [{ id: text!.id, position: 0, category_id: null }] },
        403,
        'Dafür fehlt dir die Berechtigung.',
      ],
      [
        owner.token,
        { channels: [{ id: foreign.id, position: 0, category_id: null }] },
        400,
        'Die neue Reihenfolge passt nicht zu den Kanälen des Servers.',
      ],
      [
        owner.token,
        { channels: [{ id: text!.id, position: 0, category_id: 'fremd' }] },
        400,
        'Die neue Reihenfolge passt nicht zu den Kanälen des Servers.',
      ],
      [
        owner.token,
        { channels: [{ id: text!.id, position: 'eins', category_id: null }] },
        400,
        'Das Feld "position" muss eine ganze Zahl sein.',
      ],
      [owner.token, { channels: 'alle' }, 400, 'Das Feld "channels" muss eine Liste sein.'],
    ];
    for (const [token, body, status, error] of cases) {
      const answer = await call(server, 'POST', `/servers/${serverId}/channels/reorder`, body, token);
      expect({ status: answer.status, body: answer.body }).toEqual({ status, body: { error } });
    }
    expect((await channels()).channels.find((c) => c.id === foreign.id)).toBeUndefined();
  });
});

describe('discovery and visibility', () => {
  it('lists a server once its owner makes it public', async () => {
    const { owner, member, serverId, inviteCode } = await community();
    const listed = async () =>
      ((await call(server, 'GET', '/discover', undefined, member.token)).body as unknown as Array<{ id: string }>).map(
        (s) => s.id,
      );
    expect(await listed()).not.toContain(serverId);
    expect(
      (await call(server, 'PATCH', `/servers/${serverId}/visibility`, { is_public: true }, member.token)).status,
    ).toBe(403);
    const watcher = await open.signIn(server, member.token);
    expect(
      (await call(server, 'PATCH', `/servers/${serverId}/visibility`, { is_public: true }, owner.token)).status,
    ).toBe(200);
    expect(await watcher.next('server_updated')).toMatchObject({ server: { id: serverId, is_public: true } });
    const entry = (
      (await call(server, 'GET', '/discover', undefined, member.token)).body as unknown as Array<
        Record<string, unknown>
      >
    ).find((s) => s.id === serverId);
    expect(entry).toEqual({
      id: serverId,
      name: 'Einstellungen',
      description: '',
      icon: null,
      members: 2,
      invite_code: inviteCode,
    });
  });
});

describe('start-up lists', () => {
  it('answers bookmarks, recent conversations and stickers from what exists', async () => {
    const { owner, member } = await community();
    expect((await call(server, 'GET', '/bookmarks', undefined, member.token)).body).toEqual([]);
    expect((await call(server, 'GET', '/stickers/available', undefined, member.token)).body).toEqual([]);
    expect((await call(server, 'GET', '/dms/recent', undefined, member.token)).body).toEqual([]);

    const [a, b] = await Promise.all([open.signIn(server, owner.token), open.signIn(server, member.token)]);
    a.send({ type: 'join_dm', targetUserId: member.user.id });
    await a.next('dm_history');
    a.send({ type: 'send_dm', content: 'erste', replyTo: null, attachment: null });
    await b.next('new_dm');
    b.send({ type: 'join_dm', targetUserId: owner.user.id });
    await b.next('dm_history');
    b.send({ type: 'send_dm', content: 'Antwort', replyTo: null, attachment: null });
    await a.next('new_dm', (f) => (f.message as { content: string }).content === 'Antwort');

    const recent = (await call(server, 'GET', '/dms/recent', undefined, owner.token)).body as unknown as Array<
      Record<string, unknown>
    >;
    expect(recent).toEqual([
      {
        other_id: member.user.id,
        username: member.user.username,
        avatar: null,
        last_message: 'Antwort',
        last_message_at: expect.any(String) as string,
        last_sender_id: member.user.id,
      },
    ]);
  });
});
