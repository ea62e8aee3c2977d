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

  it("gives the server a new invite code on the owner's word; the old code leads nowhere from then on", async () => {
    const { owner, created } = await newServer('Erneuert');
    const member = await register(server, 'Stayer');
    await call(server, 'POST', `/servers/join/${created.invite_code}`, undefined, member.token);
    const watcher = await open.signIn(server, member.token);

    const renewed = await call(server, 'POST', `/servers/${created.id}/invite-code`, undefined, owner.token);
    expect(renewed).toMatchObject({ status: 200, body: { id: created.id, member_count: 2 } });
    const code = renewed.body.invite_code as string;
    expect(code).toMatch(/^[A-Za-z0-9]{10}$/);
    expect(code).not.toBe(created.invite_code);
    expect(await watcher.next('server_updated')).toMatchObject({ server: { id: created.id, invite_code: code } });

    const latecomer = await register(server, 'Latecomer');
    const gone = { error: 'Ungültiger oder abgelaufener Invite-Link' };
    expect(await call(server, 'GET', `/servers/invite/${created.invite_code}`)).toMatchObject({
      status: 404,
      body: gone,
    });
    expect(
      await call(server, 'POST', `/servers/join/${created.invite_code}`, undefined, latecomer.token),
    ).toMatchObject({ status: 404, body: gone });
    expect(await call(server, 'GET', `/servers/invite/${code}`)).toMatchObject({
      status: 200,
      body: { name: 'Erneuert' },
    });
    expect(await call(server, 'POST', `/servers/join/${code}`, undefined, latecomer.token)).toMatchObject({
      status: 200,
      body: { invite_code: code, member_count: 3 },
    });
    // Members who joined before stay; only the owner renews.
    expect((await call(server, 'GET', '/servers', undefined, member.token)).body).toMatchObject([
      { invite_code: code },
    ]);
    const refused = await call(server, 'POST', `/servers/${created.id}/invite-code`, undefined, member.token);
    expect(refused.status).toBe(403);
    const log = await call(server, 'GET', `/servers/${created.id}/audit-log`, undefined, owner.token);
    const entries = log.body as unknown as Array<{ action: string; details: Record<string, unknown> }>;
    // The log names no code: one that still works is for the invite tab alone.
    expect(entries.filter((entry) => entry.action === 'invite_renewed')).toEqual([
      expect.objectContaining({ details: {} }),
    ]);
    expect(JSON.stringify(entries)).not.toContain(code);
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

  it('renames and deletes categories; the channels of a deleted one stay, below all categories', async () => {
    const { owner, created } = await newServer('Bereiche');
    const member = await register(server, 'Looker');
    await call(server, 'POST', `/servers/join/${created.invite_code}`, undefined, member.token);
    const watcher = await open.signIn(server, member.token);
    const path = `/servers/${created.id}/categories`;
    const category = (await call(server, 'POST', path, { name: 'Spiele' }, owner.token)).body as { id: string };
    const other = (await call(server, 'POST', path, { name: 'Musik' }, owner.token)).body as { id: string };
    const makeChannel = async (name: string, categoryId: string) =>
      (
        await call(
          server,
          'POST',
          `/servers/${created.id}/channels`,
          { name, type: 'text', category_id: categoryId },
          owner.token,
        )
      ).body as { id: string };
    const first = await makeChannel('erster', category.id);
    const second = await makeChannel('zweiter', category.id);
    const elsewhere = await makeChannel('woanders', other.id);

    const renamed = await call(server, 'PATCH', `${path}/${category.id}`, { name: '  Brettspiele ' }, owner.token);
    expect(renamed).toMatchObject({ status: 200, body: { id: category.id, name: 'Brettspiele', position: 0 } });
    expect(await watcher.next('category_updated')).toEqual({
      type: 'category_updated',
      serverId: created.id,
      category: renamed.body,
    });

    expect((await call(server, 'DELETE', `${path}/${category.id}`, undefined, owner.token)).status).toBe(200);
    expect(await watcher.next('category_deleted')).toEqual({
      type: 'category_deleted',
      serverId: created.id,
      categoryId: category.id,
    });
    const listed = (await call(server, 'GET', `/servers/${created.id}/channels`, undefined, member.token))
      .body as unknown as {
      channels: Array<{ id: string; name: string; category_id: string | null; position: number }>;
      categories: Array<{ id: string }>;
    };
    expect(listed.categories.map((each) => each.id)).toEqual([other.id]);
    const place = (id: string) => listed.channels.find((each) => each.id === id);
    // The server's first channels hold places 0 and 1 below all categories; the moved ones follow in order.
    expect([place(first.id), place(second.id)]).toMatchObject([
      { category_id: null, position: 2 },
      { category_id: null, position: 3 },
    ]);
    expect(place(elsewhere.id)).toMatchObject({ category_id: other.id, position: 0 });

    const entries = (await call(server, 'GET', `/servers/${created.id}/audit-log`, undefined, owner.token))
      .body as unknown as Array<{ action: string; details: Record<string, unknown> }>;
    // Entries of the same millisecond have no order of their own, so each is looked up.
    expect(entries.find((entry) => entry.action === 'category_updated')).toMatchObject({
      details: { categoryId: category.id, name: 'Brettspiele', previousName: 'Spiele' },
    });
    expect(entries.find((entry) => entry.action === 'category_deleted')).toMatchObject({
      details: { categoryId: category.id, name: 'Brettspiele' },
    });
  });

  it.each([
    ['PATCH', 'a blank name', 'own', { name: '   ' }, 400, 'Bitte gib einen Kategorienamen ein.'],
    [
      'PATCH',
      'a long name',
      'own',
      { name: 'k'.repeat(101) },
      400,
      'Der Kategoriename darf höchstens 100 Zeichen lang sein.',
    ],
    ['PATCH', 'no name', 'own', {}, 400, 'Das Feld "name" fehlt.'],
    ['PATCH', 'an unknown category', 'unknown', { name: 'Neu' }, 404, 'Kategorie nicht gefunden.'],
    ['PATCH', "another server's category", 'foreign', { name: 'Neu' }, 404, 'Kategorie nicht gefunden.'],
    ['DELETE', 'an unknown category', 'unknown', undefined, 404, 'Kategorie nicht gefunden.'],
    ['DELETE', "another server's category", 'foreign', undefined, 404, 'Kategorie nicht gefunden.'],
  ] as const)('refuses %s of %s', async (method, _case, which, body, status, error) => {
    const { owner, created } = await newServer();
    const own = (await call(server, 'POST', `/servers/${created.id}/categories`, { name: 'Eigen' }, owner.token))
      .body as { id: string };
    const elsewhere = await newServer('Fremd');
    const foreign = (
      await call(
        server,
        'POST',
        `/servers/${elsewhere.created.id}/categories`,
        { name: 'Fremd' },
        elsewhere.owner.token,
      )
    ).body as { id: string };
    const id = { own: own.id, unknown: 'gibt-es-nicht', foreign: foreign.id }[which];
    const answer = await call(server, method, `/servers/${created.id}/categories/${id}`, body, owner.token);
    expect(answer).toMatchObject({ status, body: { error } });
    const kept = (
      await call(server, 'GET', `/servers/${elsewhere.created.id}/channels`, undefined, elsewhere.owner.token)
    ).body as unknown as { categories: Array<{ name: string }> };
    expect(kept.categories).toEqual([expect.objectContaining({ name: 'Fremd' })]);
  });

  it('writes a run of spaces in a channel name as one "-", on creation and on change', async () => {
    const { owner, created } = await newServer();
    const made = await call(
      server,
      'POST',
      `/servers/${created.id}/channels`,
      { name: '  Neue   Ideen\t und Pläne ', type: 'text', category_id: null },
      owner.token,
    );
    expect(made).toMatchObject({ status: 201, body: { name: 'Neue-Ideen-und-Pläne' } });
    const changed = await call(
      server,
      'PATCH',
      `/servers/${created.id}/channels/${made.body.id}`,
      { name: 'neue- ideen  jetzt' },
      owner.token,
    );
    expect(changed).toMatchObject({ status: 200, body: { name: 'neue-ideen-jetzt' } });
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
