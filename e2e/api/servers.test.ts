import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { OpenClients, runSql } from './gatewayClient';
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

async function newServer(name = 'Mein Server') {
  const owner = await register(server, 'Host');
  const created = await call(server, 'POST', '/servers', { name }, owner.token);
  expect(created.status).toBe(201);
  return { owner, created: created.body as Record<string, unknown> & { id: string; invite_code: string } };
}

describe('servers', () => {
  it('creates a server with its owner, an everyone role, first channels and an invite code', async () => {
    const { owner, created } = await newServer('  Spieleabend ');
    expect(created).toMatchObject({
      name: 'Spieleabend',
      owner_id: owner.user.id,
      is_public: false,
      member_count: 1,
      banner_height: 60,
      icon: null,
    });
    expect(created.invite_code).toMatch(/^[A-Za-z0-9]{10}$/);
    const list = await call(server, 'GET', '/servers', undefined, owner.token);
    expect(list.body).toEqual([created]);
    const roles = (await call(server, 'GET', `/servers/${created.id}/roles`, undefined, owner.token))
      .body as unknown as Array<Record<string, unknown>>;
    expect(roles).toEqual([expect.objectContaining({ name: 'everyone', permissions: 3, color: '#99aab5' })]);
    const members = (await call(server, 'GET', `/servers/${created.id}/members`, undefined, owner.token))
      .body as unknown as Array<Record<string, unknown>>;
    expect(members).toHaveLength(1);
    expect(members[0]).toMatchObject({
      id: owner.user.id,
      timeout_until: null,
      roles: [expect.objectContaining({ name: 'everyone' })],
    });
    expect(members[0]).not.toHaveProperty('email');
  });

  it.each([
    ['a blank name', { name: '   ' }, 'Bitte gib einen Servernamen ein.'],
    ['no name', {}, 'Das Feld "name" fehlt.'],
    ['a long name', { name: 'x'.repeat(101) }, 'Der Servername darf höchstens 100 Zeichen lang sein.'],
  ])('refuses %s', async (_case, body, error) => {
    const owner = await register(server, 'Blank');
    const answer = await call(server, 'POST', '/servers', body, owner.token);
    expect(answer).toMatchObject({ status: 400, body: { error } });
    expect((await call(server, 'GET', '/servers', undefined, owner.token)).body).toEqual([]);
  });

  it('shows the invite preview without a session and lets others join and leave', async () => {
    const { owner, created } = await newServer('Offen');
    const preview = await call(server, 'GET', `/servers/invite/${created.invite_code}`);
    expect(preview).toMatchObject({ status: 200, body: { name: 'Offen', member_count: 1 } });
    expect((await call(server, 'GET', '/servers/invite/gibtesnicht')).body).toEqual({
      error: 'Ungültiger oder abgelaufener Invite-Link',
    });

    const watcher = await open.signIn(server, owner.token);
    const guest = await register(server, 'Guest');
    const joined = await call(server, 'POST', `/servers/join/${created.invite_code}`, undefined, guest.token);
    expect(joined).toMatchObject({ status: 200, body: { id: created.id, member_count: 2 } });
    expect(await watcher.next('refresh_members')).toEqual({ type: 'refresh_members', serverId: created.id });
    // Joining again changes nothing.
    expect(
      (await call(server, 'POST', `/servers/join/${created.invite_code}`, undefined, guest.token)).body,
    ).toMatchObject({ member_count: 2 });

    expect((await call(server, 'POST', `/servers/${created.id}/leave`, undefined, guest.token)).status).toBe(200);
    await watcher.next('refresh_members');
    expect((await call(server, 'GET', '/servers', undefined, guest.token)).body).toEqual([]);
    const ownerLeaves = await call(server, 'POST', `/servers/${created.id}/leave`, undefined, owner.token);
    expect(ownerLeaves).toMatchObject({
      status: 400,
      body: { error: 'Als Besitzer kannst du deinen eigenen Server nicht verlassen.' },
    });
  });

  it('keeps banned users out', async () => {
    const { created } = await newServer('Streng');
    const banned = await register(server, 'Banned');
    runSql(
      server,
      `INSERT INTO bans (id, server_id, user_id, reason, created_at) VALUES ('b-${banned.user.id}', '${created.id}', '${banned.user.id}', '', '2026-01-01T00:00:00.000Z')`,
    );
    const answer = await call(server, 'POST', `/servers/join/${created.invite_code}`, undefined, banned.token);
    expect(answer).toMatchObject({ status: 403, body: { error: 'Du wurdest von diesem Server gebannt.' } });
  });

  it('shows nothing of a server to non-members', async () => {
    const { created } = await newServer('Privat');
    const outsider = await register(server, 'Outsider');
    for (const path of ['channels', 'members', 'roles']) {
      const answer = await call(server, 'GET', `/servers/${created.id}/${path}`, undefined, outsider.token);
      expect(answer).toMatchObject({ status: 404, body: { error: 'Server nicht gefunden.' } });
    }
    expect((await call(server, 'GET', `/servers/${created.id}/channels`)).status).toBe(401);
  });
});

describe('channels and categories', () => {
  it('lets the owner create them, announces them live and refuses members without the right', async () => {
    const { owner, created } = await newServer('Kanäle');
    const member = await register(server, 'Chan');
    await call(server, 'POST', `/servers/join/${created.invite_code}`, undefined, member.token);
    const watcher = await open.signIn(server, member.token);

    const category = await call(server, 'POST', `/servers/${created.id}/categories`, { name: 'Spiele' }, owner.token);
    expect(category).toMatchObject({ status: 201, body: { name: 'Spiele', position: 0 } });
    expect(await watcher.next('category_created')).toMatchObject({
      serverId: created.id,
      category: { id: category.body.id },
    });

    const channel = await call(
      server,
      'POST',
      `/servers/${created.id}/channels`,
      { name: 'neuigkeiten', type: 'text', category_id: category.body.id, is_announcement: true, media_only: false },
      owner.token,
    );
    expect(channel).toMatchObject({
      status: 201,
      body: { name: 'neuigkeiten', category_id: category.body.id, position: 0, is_announcement: true },
    });
    expect(await watcher.next('channel_created')).toMatchObject({
      serverId: created.id,
      channel: { id: channel.body.id },
    });

    const listed = await call(server, 'GET', `/servers/${created.id}/channels`, undefined, member.token);
    expect((listed.body as unknown as { categories: unknown[] }).categories).toHaveLength(1);

    const refused = [
      await call(
        server,
        'POST',
        `/servers/${created.id}/channels`,
        { name: 'meins', type: 'text', category_id: null },
        member.token,
      ),
      await call(server, 'POST', `/servers/${created.id}/categories`, { name: 'Meins' }, member.token),
    ];
    for (const answer of refused)
      expect(answer).toMatchObject({ status: 403, body: { error: 'Dafür fehlt dir die Berechtigung.' } });
  });

  it.each([
    [{ name: 'x', type: 'video' }, 'Unbekannter Kanaltyp.'],
    [{ name: ' ', type: 'text' }, 'Bitte gib einen Kanalnamen ein.'],
    [{ name: 'x', type: 'text', category_id: 'fremd' }, 'Die Kategorie gibt es auf diesem Server nicht.'],
    [{ name: 'x', type: 'text', is_announcement: 'ja' }, 'Das Feld "is_announcement" muss wahr oder falsch sein.'],
  ])('refuses the channel %j', async (body, error) => {
    const { owner, created } = await newServer();
    const answer = await call(server, 'POST', `/servers/${created.id}/channels`, body, owner.token);
    expect(answer).toMatchObject({ status: 400, body: { error } });
  });
});

describe('users', () => {
  it('lists every user without addresses, only for signed-in users', async () => {
    const account = await register(server, 'Lister');
    const users = (await call(server, 'GET', '/users', undefined, account.token)).body as unknown as Array<
      Record<string, unknown>
    >;
    expect(users.map((user) => user.id)).toContain(account.user.id);
    expect(users.every((user) => !('email' in user))).toBe(true);
    expect((await call(server, 'GET', '/users')).status).toBe(401);
  });
});
