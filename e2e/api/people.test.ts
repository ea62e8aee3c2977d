import { existsSync } from 'node:fs';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, OpenClients, queryRows, runSql, type Frame, type GatewayClient } from './gatewayClient';
import { call, metricValue, register, startServer, type Account, type TestServer } from './testServer';
import { until } from './waits';

interface Friendship {
  id: string;
  other_id: string;
  username: string;
  avatar: string | null;
  status: string;
  is_sender: boolean;
}

let server: TestServer;
// `owner` and `mate` share a server; `stranger` shares nothing with them.
let owner: Account, mate: Account, stranger: Account;
let serverId: string, inviteCode: string;
const open = new OpenClients();

const signIn = (account: Account) => open.signIn(server, account.token);
const get = (account: Account, apiPath: string) => call(server, 'GET', apiPath, undefined, account.token);
const post = (account: Account, apiPath: string, body?: unknown) => call(server, 'POST', apiPath, body, account.token);
const remove = (account: Account, apiPath: string) => call(server, 'DELETE', apiPath, undefined, account.token);
const patch = (account: Account, apiPath: string, body: unknown) => call(server, 'PATCH', apiPath, body, account.token);

async function friendships(account: Account): Promise<Friendship[]> {
  const answer = await get(account, '/friends');
  expect(answer.status).toBe(200);
  return answer.body as unknown as Friendship[];
}

const requestFriend = (from: Account, to: Account | string) =>
  post(from, '/friends/request', { username: typeof to === 'string' ? to : to.username });

async function befriend(a: Account, b: Account): Promise<void> {
  expect((await requestFriend(a, b)).status).toBe(200);
  const [incoming] = await friendships(b);
  expect((await post(b, `/friends/${incoming!.id}/accept`)).status).toBe(200);
}

async function member(prefix: string): Promise<Account> {
  const account = await register(server, prefix);
  expect((await post(account, `/servers/join/${inviteCode}`)).status).toBe(200);
  return account;
}

/** Sends a direct message from `from` to `to` over `client`, a connection of `from`. */
function sendDm(client: GatewayClient, to: Account, content: string): void {
  client.send({ type: 'join_dm', targetUserId: to.user.id });
  client.send({ type: 'send_dm', content, replyTo: null, attachment: null });
}

const storedDms = (from: Account, to: Account) =>
  Number(
    queryRows(
      server,
      `SELECT COUNT(*) FROM direct_messages WHERE sender_id = '${from.user.id}' AND receiver_id = '${to.user.id}'`,
    )[0],
  );

beforeAll(async () => {
  server = await startServer();
  [owner, stranger] = await Promise.all([register(server, 'Owner'), register(server, 'Stranger')]);
  const created = await post(owner, '/servers', { name: 'Leute-Test' });
  serverId = created.body.id as string;
  inviteCode = created.body.invite_code as string;
  mate = await member('Mate');
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

describe('friendships', () => {
  it('go from request to acceptance to their end, each side told what concerns it', async () => {
    const [alice, bob] = await Promise.all([register(server, 'Alice'), register(server, 'Bob')]);
    const [aliceLive, bobLive] = await Promise.all([signIn(alice), signIn(bob)]);

    // The name is matched as at sign-in: letter case does not matter.
    expect((await requestFriend(alice, `  ${bob.username.toUpperCase()} `)).status).toBe(200);
    expect(await bobLive.next('friend_request')).toMatchObject({ userId: alice.user.id });
    const [sent] = await friendships(alice);
    expect(sent).toEqual({
      id: expect.any(String) as string,
      other_id: bob.user.id,
      username: bob.username,
      avatar: null,
      status: 'pending',
      is_sender: true,
    });
    expect(await friendships(bob)).toEqual([
      { ...sent, other_id: alice.user.id, username: alice.username, is_sender: false },
    ]);

    // Only the addressee accepts; the friendship is not even there for anyone else.
    expect((await post(alice, `/friends/${sent!.id}/accept`)).status).toBe(403);
    expect((await post(stranger, `/friends/${sent!.id}/accept`)).status).toBe(404);
    expect((await remove(stranger, `/friends/${sent!.id}`)).status).toBe(404);
    expect((await post(bob, `/friends/${sent!.id}/accept`)).status).toBe(200);
    expect(await aliceLive.next('friend_accepted')).toMatchObject({ userId: bob.user.id });
    expect((await friendships(alice)).map((f) => [f.status, f.is_sender])).toEqual([['accepted', true]]);
    expect((await friendships(bob)).map((f) => [f.status, f.is_sender])).toEqual([['accepted', false]]);
    await caughtUp(aliceLive, bobLive);
    expect(aliceLive.received('friend_request')).toEqual([]);
    expect(bobLive.received('friend_accepted')).toEqual([]);

    expect((await remove(bob, `/friends/${sent!.id}`)).status).toBe(200);
    expect(await friendships(alice)).toEqual([]);
    expect(await friendships(bob)).toEqual([]);
  });

  it('are asked for once per pair, whichever side asks', async () => {
    const cases: Array<{
      name: string;
      setUp?: (a: Account, b: Account) => Promise<unknown>;
      to?: (a: Account, b: Account) => Account | string;
      status: number;
      error?: string;
    }> = [
      { name: 'to oneself', to: (a) => a, status: 400, error: 'Du kannst dir nicht selbst eine Anfrage senden.' },
      { name: 'to nobody', to: () => 'gibt-es-nicht-4711', status: 404, error: 'Diesen Nutzer gibt es nicht.' },
      {
        name: 'twice',
        setUp: (a, b) => requestFriend(a, b),
        status: 409,
        error: 'Du hast diesem Nutzer bereits eine Anfrage gesendet.',
      },
      { name: 'when friends already', setUp: befriend, status: 409, error: 'Ihr seid bereits befreundet.' },
      {
        name: 'to a user one blocked',
        setUp: (a, b) => post(a, `/blocks/${b.user.id}`),
        status: 403,
        error: 'Du hast diesen Nutzer blockiert. Hebe die Blockierung auf, um ihm eine Anfrage zu senden.',
      },
      {
        name: 'to a user who blocked one',
        setUp: (a, b) => post(b, `/blocks/${a.user.id}`),
        status: 403,
        error: 'Du kannst diesem Nutzer keine Anfrage senden.',
      },
    ];
    for (const testCase of cases) {
      const [a, b] = await Promise.all([register(server, 'Asker'), register(server, 'Asked')]);
      await testCase.setUp?.(a, b);
      const answer = await requestFriend(a, testCase.to?.(a, b) ?? b);
      expect({ case: testCase.name, status: answer.status, error: answer.body.error }).toEqual({
        case: testCase.name,
        status: testCase.status,
        error: testCase.error,
      });
      expect((await friendships(a)).length, testCase.name).toBeLessThanOrEqual(1);
    }
  });

  it('are made at once when the asked user asks back', async () => {
    const [alice, bob] = await Promise.all([register(server, 'Alice'), register(server, 'Bob')]);
    const aliceLive = await signIn(alice);
    expect((await requestFriend(alice, bob)).status).toBe(200);
    expect((await requestFriend(bob, alice)).status).toBe(200);
    expect(await aliceLive.next('friend_accepted')).toMatchObject({ userId: bob.user.id });
    expect((await friendships(alice)).map((f) => [f.status, f.is_sender])).toEqual([['accepted', true]]);
    expect(
      queryRows(
        server,
        `SELECT COUNT(*) FROM friendships WHERE requester_id IN ('${alice.user.id}', '${bob.user.id}')`,
      ),
    ).toEqual(['1']);
  });
});

describe('presence between friends', () => {
  const userIds = (frame: Frame) => (frame.users as Array<{ id: string }>).map((user) => user.id).sort();

  it('is seen without a shared server from the acceptance on, and no longer after the friendship ends', async () => {
    const [carla, dirk] = await Promise.all([register(server, 'Carla'), register(server, 'Dirk')]);
    const [carlaLive, dirkLive] = await Promise.all([signIn(carla), signIn(dirk)]);
    await befriend(carla, dirk);
    expect(
      (await carlaLive.next('user_online', (frame) => (frame.user as { id: string }).id === dirk.user.id)).user,
    ).toMatchObject({ id: dirk.user.id, username: dirk.username });
    await dirkLive.next('user_online', (frame) => (frame.user as { id: string }).id === carla.user.id);

    // A new connection lists the online friend; the friend's going and coming are told.
    const carlaAgain = await signIn(carla);
    expect(userIds(await carlaAgain.next('online_users_list'))).toEqual([carla.user.id, dirk.user.id].sort());
    dirkLive.close();
    expect(await carlaLive.next('user_offline')).toMatchObject({ userId: dirk.user.id });
    const dirkBack = await signIn(dirk);
    await carlaLive.next('user_online', (frame) => (frame.user as { id: string }).id === dirk.user.id);

    // Ended by a block: each goes offline for the other, and stays out of the list.
    expect((await post(dirk, `/blocks/${carla.user.id}`)).status).toBe(200);
    expect(await carlaLive.next('user_offline')).toMatchObject({ userId: dirk.user.id });
    expect(await dirkBack.next('user_offline')).toMatchObject({ userId: carla.user.id });
    const carlaThird = await signIn(carla);
    expect(userIds(await carlaThird.next('online_users_list'))).toEqual([carla.user.id]);
    // The server's end of a connection is its own work: the session count falling marks it done.
    const live = await metricValue(server, 'kestrun_gateway_sessions_live');
    dirkBack.close();
    await until(
      async () => (await metricValue(server, 'kestrun_gateway_sessions_live')) < live,
      "the server ends dirk's connection",
    );
    await caughtUp(carlaLive);
    expect(carlaLive.received('user_offline')).toEqual([]);
  });
});

describe('blocks', () => {
  it('are listed, end a friendship, and are lifted again', async () => {
    const [alice, bob] = await Promise.all([register(server, 'Alice'), register(server, 'Bob')]);
    await befriend(alice, bob);
    expect((await post(alice, `/blocks/${bob.user.id}`)).status).toBe(200);
    expect((await post(alice, `/blocks/${bob.user.id}`)).status).toBe(200);
    expect((await get(alice, '/blocks')).body).toEqual([{ blocked_id: bob.user.id, username: bob.username }]);
    expect((await get(bob, '/blocks')).body).toEqual([]);
    expect(await friendships(alice)).toEqual([]);
    expect(await friendships(bob)).toEqual([]);

    expect((await remove(alice, `/blocks/${bob.user.id}`)).status).toBe(200);
    expect((await get(alice, '/blocks')).body).toEqual([]);
    expect((await requestFriend(bob, alice)).status).toBe(200);
  });

  it('refuse oneself and unknown users', async () => {
    const alice = await register(server, 'Alice');
    const self = await post(alice, `/blocks/${alice.user.id}`);
    expect([self.status, self.body.error]).toEqual([400, 'Du kannst dich nicht selbst blockieren.']);
    const unknown = await post(alice, '/blocks/00000000-0000-0000-0000-000000000000');
    expect([unknown.status, unknown.body.error]).toEqual([404, 'Diesen Nutzer gibt es nicht.']);
    expect((await get(alice, '/blocks')).body).toEqual([]);
  });
});

describe('who may write whom', () => {
  type Tie = 'none' | 'pending' | 'friends';
  type Block = 'none' | 'by sender' | 'by receiver';
  const cases: Array<{ privacy: string; tie: Tie; block: Block; refusal: string | null }> = [
    { privacy: 'everyone', tie: 'none', block: 'none', refusal: null },
    {
      privacy: 'friends',
      tie: 'none',
      block: 'none',
      refusal: 'Dieser Nutzer nimmt nur Direktnachrichten von Freunden an.',
    },
    {
      privacy: 'friends',
      tie: 'pending',
      block: 'none',
      refusal: 'Dieser Nutzer nimmt nur Direktnachrichten von Freunden an.',
    },
    { privacy: 'friends', tie: 'friends', block: 'none', refusal: null },
    { privacy: 'none', tie: 'friends', block: 'none', refusal: 'Dieser Nutzer nimmt keine Direktnachrichten an.' },
    {
      privacy: 'everyone',
      tie: 'none',
      block: 'by receiver',
      refusal: 'Du kannst diesem Nutzer keine Direktnachrichten senden.',
    },
    {
      privacy: 'everyone',
      tie: 'none',
      block: 'by sender',
      refusal: 'Du hast diesen Nutzer blockiert. Hebe die Blockierung auf, um ihm zu schreiben.',
    },
  ];

  it.each(cases)('privacy $privacy, $tie, block $block', async ({ privacy, tie, block, refusal }) => {
    const [sender, receiver] = await Promise.all([register(server, 'Sender'), register(server, 'Receiver')]);
    expect((await patch(receiver, '/users/me/settings', { dm_privacy: privacy })).status).toBe(200);
    if (tie === 'pending') expect((await requestFriend(sender, receiver)).status).toBe(200);
    if (tie === 'friends') await befriend(sender, receiver);
    if (block === 'by sender') expect((await post(sender, `/blocks/${receiver.user.id}`)).status).toBe(200);
    if (block === 'by receiver') expect((await post(receiver, `/blocks/${sender.user.id}`)).status).toBe(200);
    const [out, into] = await Promise.all([signIn(sender), signIn(receiver)]);

    sendDm(out, receiver, 'Darf ich?');
    if (refusal === null) {
      for (const client of [out, into]) {
        expect((await client.next('new_dm')).message).toMatchObject({
          sender_id: sender.user.id,
          receiver_id: receiver.user.id,
          content: 'Darf ich?',
        });
      }
      expect(storedDms(sender, receiver)).toBe(1);
    } else {
      expect(await out.next('dm_error')).toEqual({
        type: 'dm_error',
        error: refusal,
        refused: 'send_dm',
        content: 'Darf ich?',
      });
      await caughtUp(into, out);
      expect(into.received('new_dm')).toEqual([]);
      expect(out.received('new_dm')).toEqual([]);
      expect(storedDms(sender, receiver)).toBe(0);
    }
  });
});

describe('profiles', () => {
  it('show the fields of the record without the address, and 404 for nobody', async () => {
    const answer = await get(stranger, `/users/${mate.user.id}/profile`);
    expect(answer.status).toBe(200);
    expect(answer.body).not.toHaveProperty('email');
    expect(answer.body).toMatchObject({ id: mate.user.id, username: mate.username, status: 'online', bio: '' });
    for (const field of [
      'avatar',
      'banner',
      'accent_color',
      'custom_status',
      'activity',
      'pronouns',
      'created_at',
      'active_frame',
    ]) {
      expect(answer.body).toHaveProperty(field);
    }
    expect((await get(stranger, '/users/00000000-0000-0000-0000-000000000000/profile')).status).toBe(404);
  });

  it('show a user who hides their presence as offline to others, everywhere, until shown again', async () => {
    const shy = await member('Shy');
    const watcher = await signIn(owner);
    await watcher.next('online_users_list');
    const shyLive = await signIn(shy);
    await watcher.next('user_online', (f) => (f.user as { id: string }).id === shy.user.id);

    expect((await patch(shy, '/users/me/settings', { show_online_status: false })).status).toBe(200);
    expect(await watcher.next('user_offline', (f) => f.userId === shy.user.id)).toBeTruthy();
    const seenBy = async (viewer: Account) => {
      const profile = (await get(viewer, `/users/${shy.user.id}/profile`)).body.status;
      const users = (await get(viewer, '/users')).body as unknown as Array<{ id: string; status: string }>;
      const members = (await get(viewer, `/servers/${serverId}/members`)).body as unknown as Array<{
        id: string;
        status: string;
      }>;
      return [
        profile,
        users.find((u) => u.id === shy.user.id)!.status,
        members.find((m) => m.id === shy.user.id)!.status,
      ];
    };
    expect(await seenBy(owner)).toEqual(['offline', 'offline', 'offline']);
    expect(await seenBy(shy)).toEqual(['online', 'online', 'online']);

    // A new connection of another member does not list the hidden user; the user's own does.
    const later = await signIn(mate);
    const listed = ((await later.next('online_users_list')).users as Array<{ id: string }>).map((u) => u.id);
    expect(listed).not.toContain(shy.user.id);
    const own = await signIn(shy);
    expect(((await own.next('online_users_list')).users as Array<{ id: string }>).map((u) => u.id)).toContain(
      shy.user.id,
    );
    // A status the hidden user picks does not give them away.
    expect((await patch(shy, '/users/me', { status: 'dnd' })).status).toBe(200);
    expect((await watcher.next('user_updated', (f) => (f.user as { id: string }).id === shy.user.id)).user).toEqual({
      id: shy.user.id,
      status: 'offline',
    });
    expect((await shyLive.next('user_updated')).user).toEqual({ id: shy.user.id, status: 'dnd' });

    expect((await patch(shy, '/users/me/settings', { show_online_status: true })).status).toBe(200);
    const back = await watcher.next('user_online', (f) => (f.user as { id: string }).id === shy.user.id);
    expect(back.user).toMatchObject({ id: shy.user.id, status: 'dnd' });
    expect(back.user).not.toHaveProperty('email');
    expect(await seenBy(owner)).toEqual(['dnd', 'dnd', 'dnd']);
  });
});

describe('private notes', () => {
  it('belong to their writer alone', async () => {
    const [writer, reader] = await Promise.all([register(server, 'Writer'), register(server, 'Reader')]);
    const put = (account: Account, note: unknown) =>
      call(server, 'PUT', `/users/${mate.user.id}/note`, { note }, account.token);
    expect((await get(writer, `/users/${mate.user.id}/note`)).body).toEqual({ note: '' });
    expect((await put(writer, 'Schuldet mir noch ein Eis 🍦')).status).toBe(200);
    expect((await get(writer, `/users/${mate.user.id}/note`)).body).toEqual({ note: 'Schuldet mir noch ein Eis 🍦' });
    expect((await get(reader, `/users/${mate.user.id}/note`)).body).toEqual({ note: '' });
    expect((await get(mate, `/users/${mate.user.id}/note`)).body).toEqual({ note: '' });

    // 256 characters are kept, one more is refused and the old note stays.
    expect((await put(writer, 'ü'.repeat(256))).status).toBe(200);
    const long = await put(writer, 'ü'.repeat(257));
    expect([long.status, long.body.error]).toEqual([400, 'Eine Notiz darf höchstens 256 Zeichen lang sein.']);
    expect((await get(writer, `/users/${mate.user.id}/note`)).body).toEqual({ note: 'ü'.repeat(256) });

    expect((await put(writer, '')).status).toBe(200);
    expect(queryRows(server, `SELECT COUNT(*) FROM user_notes WHERE writer_id = '${writer.user.id}'`)).toEqual(['0']);
    expect((await call(server, 'PUT', '/users/nobody/note', { note: 'x' }, writer.token)).status).toBe(404);
  });
});

describe('the own record', () => {
  it('takes valid fields and refuses the rest with German texts, changing nothing then', async () => {
    const self = await register(server, 'Self');
    const taken = await register(server, 'Taken');
    const cases: Array<{
      body: Record<string, unknown>;
      status: number;
      error?: string;
      expect?: Record<string, unknown>;
    }> = [
      {
        body: { bio: 'Hallo!', pronouns: 'sie/ihr', accent_color: '#10b981' },
        status: 200,
        expect: { bio: 'Hallo!', pronouns: 'sie/ihr', accent_color: '#10b981' },
      },
      { body: { accent_color: null }, status: 200, expect: { accent_color: null } },
      { body: { status: 'idle' }, status: 200, expect: { status: 'idle' } },
      {
        body: { activity: 'Schach', activity_type: 'playing' },
        status: 200,
        expect: { activity: 'Schach', activity_type: 'playing' },
      },
      { body: { activity: '' }, status: 200, expect: { activity: null } },
      { body: { active_frame: null }, status: 200, expect: { active_frame: null } },
      {
        body: { status: 'busy' },
        status: 400,
        error: 'Unbekannter Status: erlaubt sind online, idle, dnd und offline.',
      },
      { body: { bio: 'x'.repeat(191) }, status: 400, error: '„Über mich“ darf höchstens 190 Zeichen lang sein.' },
      { body: { pronouns: 'p'.repeat(31) }, status: 400, error: 'Pronomen dürfen höchstens 30 Zeichen lang sein.' },
      { body: { accent_color: 'lila' }, status: 400, error: 'Die Profilfarbe muss die Form #rrggbb haben.' },
      {
        body: { custom_status: 's'.repeat(129) },
        status: 400,
        error: 'Der Status darf höchstens 128 Zeichen lang sein.',
      },
      {
        body: { custom_status: 'Weg', custom_status_expires_in: '2h' },
        status: 400,
        error: 'Unbekannte Dauer für den Status: erlaubt sind 30m, 1h, 4h, 24h oder null.',
      },
      {
        body: { activity_type: 'dancing' },
        status: 400,
        error: 'Unbekannte Aktivität: erlaubt sind playing, watching, listening und streaming.',
      },
      { body: { active_frame: 'frame-nebula' }, status: 403, error: 'Diesen Gegenstand besitzt du nicht.' },
      { body: { username: 'a' }, status: 400 },
      {
        body: { username: taken.username.toLowerCase() },
        status: 409,
        error: 'Dieser Benutzername ist bereits vergeben.',
      },
      { body: { email: 'neu@example.org' }, status: 400, error: 'Das Feld "email" lässt sich hier nicht ändern.' },
      { body: { bio: 5 }, status: 400, error: 'Das Feld "bio" muss ein Text oder null sein.' },
    ];
    for (const testCase of cases) {
      const before = (await get(self, '/users/me')).body;
      const answer = await patch(self, '/users/me', testCase.body);
      const label = JSON.stringify(testCase.body).slice(0, 80);
      expect(answer.status, label).toBe(testCase.status);
      if (testCase.status === 200) {
        expect(answer.body, label).toMatchObject({ ...testCase.expect, email: self.email, id: self.user.id });
      } else {
        if (testCase.error) expect(answer.body.error, label).toBe(testCase.error);
        expect((await get(self, '/users/me')).body, label).toEqual(before);
      }
    }
    const renamed = await patch(self, '/users/me', { username: `  Neu${self.username}  ` });
    expect(renamed.body.username).toBe(`Neu${self.username}`);
    expect((await requestFriend(stranger, `neu${self.username}`.toUpperCase())).status).toBe(200);
  });

  it('is announced to co-members, conversation partners and the own sessions, never with the address', async () => {
    const self = await member('Announcer');
    const partner = await register(server, 'Partner');
    const [selfLive, otherSession, mateLive, partnerLive, strangerLive] = await Promise.all([
      signIn(self),
      signIn(self),
      signIn(mate),
      signIn(partner),
      signIn(stranger),
    ]);
    sendDm(partnerLive, self, 'Hallo');
    await selfLive.next('new_dm');

    const answer = await patch(self, '/users/me', { bio: 'Neu hier', pronouns: 'er/ihm' });
    expect(answer.status).toBe(200);
    const expected = { id: self.user.id, bio: 'Neu hier', pronouns: 'er/ihm' };
    for (const client of [selfLive, otherSession, mateLive, partnerLive]) {
      const frame: Frame = await client.next('user_updated', (f) => (f.user as { id: string }).id === self.user.id);
      expect(frame.user).toEqual(expected);
    }
    await caughtUp(strangerLive, mateLive);
    expect(strangerLive.received('user_updated')).toEqual([]);
    expect(JSON.stringify(mateLive.received('user_updated'))).not.toContain(self.email);
  });
});

describe('settings', () => {
  it('start at their defaults, keep what is changed, and refuse what is not a setting', async () => {
    const self = await register(server, 'Settings');
    const defaults = {
      dm_privacy: 'everyone',
      show_online_status: true,
      read_receipts: true,
      notify_dm: true,
      notify_mention: true,
      notify_sound: true,
    };
    expect((await get(self, '/users/me/settings')).body).toEqual(defaults);
    expect((await patch(self, '/users/me/settings', { notify_sound: false })).status).toBe(200);
    expect((await patch(self, '/users/me/settings', { dm_privacy: 'friends', read_receipts: false })).status).toBe(200);
    const changed = { ...defaults, notify_sound: false, dm_privacy: 'friends', read_receipts: false };
    expect((await get(self, '/users/me/settings')).body).toEqual(changed);
    expect((await get(stranger, '/users/me/settings')).body).toEqual(defaults);

    const refusals: Array<[unknown, string]> = [
      [{}, 'Bitte gib eine Einstellung an.'],
      [{ dm_privacy: 'alle' }, 'Für Direktnachrichten gibt es nur everyone, friends oder none.'],
      [{ notify_dm: 'false' }, 'Das Feld "notify_dm" muss true oder false sein.'],
      [{ theme: 'dunkel' }, 'Unbekannte Einstellung: "theme".'],
      [{ notify_dm: false, volume: 3 }, 'Unbekannte Einstellung: "volume".'],
    ];
    for (const [body, error] of refusals) {
      const answer = await patch(self, '/users/me/settings', body);
      expect([answer.status, answer.body.error]).toEqual([400, error]);
    }
    expect((await get(self, '/users/me/settings')).body).toEqual(changed);
  });

  it('keep every field of changes sent at the same moment', async () => {
    const self = await register(server, 'Switcher');
    const fields = ['show_online_status', 'read_receipts', 'notify_dm', 'notify_mention', 'notify_sound'];
    for (let round = 0; round < 5; round += 1) {
      const value = round % 2 === 1;
      const answers = await Promise.all(fields.map((field) => patch(self, '/users/me/settings', { [field]: value })));
      expect(answers.map((answer) => answer.status)).toEqual(fields.map(() => 200));
      const stored = (await get(self, '/users/me/settings')).body;
      expect(fields.map((field) => [field, stored[field]])).toEqual(fields.map((field) => [field, value]));
    }
  });
});

describe('profile pictures', () => {
  const png = (shade: number) =>
    Buffer.concat([
      Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489', 'hex'),
      Buffer.from([shade]),
    ]);

  async function upload(account: Account, kind: string, bytes: Buffer, type = 'image/png') {
    const form = new FormData();
    form.append('file', new Blob([new Uint8Array(bytes)], { type }), 'bild.png');
    const response = await fetch(`${server.origin}/api/upload/${kind}`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${account.token}` },
      body: form,
    });
    return { status: response.status, body: (await response.json()) as Record<string, string> };
  }

  const stored = (url: string) => existsSync(path.join(server.dataDir, 'uploads', url.replace('/uploads/', '')));

  it.each(['avatar', 'banner'])('%s: only pictures are kept, and the one replaced is released', async (kind) => {
    const self = await member('Picture');
    const mateLive = await signIn(mate);

    const refused = await upload(self, kind, Buffer.from('<svg onload="x"></svg>'));
    expect(refused).toEqual({ status: 400, body: { error: 'Bitte wähle ein Bild (PNG, JPEG, GIF oder WebP).' } });
    const unsigned = await fetch(`${server.origin}/api/upload/${kind}`, { method: 'POST', body: new FormData() });
    expect(unsigned.status).toBe(401);

    const first = await upload(self, kind, png(kind === 'avatar' ? 1 : 3));
    expect(first.status).toBe(200);
    expect(first.body[kind]).toMatch(/^\/uploads\/[0-9a-f]{64}\.png$/);
    expect((await get(self, '/users/me')).body[kind]).toBe(first.body[kind]);
    expect((await mateLive.next('user_updated', (f) => (f.user as { id: string }).id === self.user.id)).user).toEqual({
      id: self.user.id,
      [kind]: first.body[kind],
    });
    expect(stored(first.body[kind]!)).toBe(true);

    const second = await upload(self, kind, png(kind === 'avatar' ? 2 : 4));
    expect(second.status).toBe(200);
    expect((await get(stranger, `/users/${self.user.id}/profile`)).body[kind]).toBe(second.body[kind]);
    expect(stored(second.body[kind]!)).toBe(true);
    expect(stored(first.body[kind]!)).toBe(false);
  });

  it('keep a replaced picture that something else still shows', async () => {
    const [a, b] = await Promise.all([register(server, 'Same'), register(server, 'Same')]);
    const shared = await upload(a, 'avatar', png(9));
    expect((await upload(b, 'avatar', png(9))).body.avatar).toBe(shared.body.avatar);
    expect((await upload(a, 'avatar', png(10))).status).toBe(200);
    expect(stored(shared.body.avatar!)).toBe(true);
  });
});

describe('status lines', () => {
  it('end when their time is up, and everyone around is told', async () => {
    const self = await member('Busy');
    const [selfLive, mateLive] = await Promise.all([signIn(self), signIn(mate)]);
    const set = await patch(self, '/users/me', {
      custom_status: 'In der Mittagspause',
      custom_status_emoji: '🍝',
      custom_status_expires_in: '30m',
    });
    expect(set.body).toMatchObject({ custom_status: 'In der Mittagspause', custom_status_emoji: '🍝' });
    const [end] = queryRows(server, `SELECT custom_status_expires_at FROM users WHERE id = '${self.user.id}'`);
    const minutes = (Date.parse(end!) - Date.now()) / 60_000;
    expect(minutes).toBeGreaterThan(29);
    expect(minutes).toBeLessThanOrEqual(30);
    await mateLive.next('user_updated', (f) => (f.user as { id: string }).id === self.user.id);

    // A line without an end stays.
    const forever = await member('Forever');
    await patch(forever, '/users/me', { custom_status: 'Immer da', custom_status_expires_in: null });
    expect(
      queryRows(
        server,
        `SELECT COUNT(*) FROM users WHERE id = '${forever.user.id}' AND custom_status_expires_at IS NULL`,
      ),
    ).toEqual(['1']);

    runSql(
      server,
      `UPDATE users SET custom_status_expires_at = '2020-01-01T00:00:00.000Z' WHERE id = '${self.user.id}'`,
    );
    const ended = (client: GatewayClient) =>
      client.next(
        'user_updated',
        (f) =>
          (f.user as { id: string }).id === self.user.id &&
          (f.user as { custom_status?: unknown }).custom_status === null,
        12_000,
      );
    const [forMate, forSelf] = await Promise.all([ended(mateLive), ended(selfLive)]);
    expect(forMate.user).toEqual({ id: self.user.id, custom_status: null, custom_status_emoji: null });
    expect(forSelf.user).toEqual(forMate.user);
    expect((await get(self, '/users/me')).body).toMatchObject({ custom_status: null, custom_status_emoji: null });
    expect((await get(forever, '/users/me')).body.custom_status).toBe('Immer da');
  }, 30_000);
});
