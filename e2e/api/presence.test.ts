import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, OpenClients, type Frame, type GatewayClient } from './gatewayClient';
import { call, newCommunity, register, startServer, type Account, type TestServer } from './testServer';

// Who sees whose presence: server mates, friends and conversation partners; nobody else.
let server: TestServer;
const open = new OpenClients();

const signIn = (account: Account) => open.signIn(server, account.token);
const post = (account: Account, apiPath: string, body?: unknown) => call(server, 'POST', apiPath, body, account.token);
const patch = (account: Account, apiPath: string, body: unknown) => call(server, 'PATCH', apiPath, body, account.token);

const listed = (frame: Frame) => (frame.users as Array<{ id: string }>).map((user) => user.id).sort();
const about = (userId: string) => (frame: Frame) =>
  (frame.user as { id?: string } | undefined)?.id === userId || frame.userId === userId;

async function befriend(a: Account, b: Account): Promise<void> {
  expect((await post(a, '/friends/request', { username: b.username })).status).toBe(200);
  const incoming = (await call(server, 'GET', '/friends', undefined, b.token)).body as unknown as Array<{ id: string }>;
  expect((await post(b, `/friends/${incoming[0]!.id}/accept`)).status).toBe(200);
}

/** Sends a direct message over `client`, a connection of the sender, and waits until it is stored. */
async function writeDirectly(client: GatewayClient, to: Account): Promise<void> {
  client.send({ type: 'join_dm', targetUserId: to.user.id });
  client.send({ type: 'send_dm', content: 'Hallo!', replyTo: null, attachment: null });
  await client.next('new_dm');
}

/** The presence frames about `userId` that `client` has received and nobody has taken yet. */
const presenceOf = (client: GatewayClient, userId: string) =>
  ['user_online', 'user_offline', 'user_updated'].flatMap((type) => client.received(type).filter(about(userId)));

beforeAll(async () => {
  server = await startServer();
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

describe('presence', () => {
  it('reaches server mates, friends and conversation partners, and no stranger', async () => {
    const [viewer, mate, friend, partner, stranger, strangersMate] = await Promise.all([
      register(server, 'Viewer'),
      register(server, 'Mate'),
      register(server, 'Friend'),
      register(server, 'Partner'),
      register(server, 'Stranger'),
      register(server, 'Other'),
    ]);
    await newCommunity(server, viewer, 'Gemeinsam', [mate]);
    await newCommunity(server, stranger, 'Woanders', [strangersMate]);
    await befriend(viewer, friend);
    const partnerLive = await signIn(partner);
    await writeDirectly(partnerLive, viewer);
    const others = { mate, friend, partner, stranger };
    const live = new Map<string, GatewayClient>([['partner', partnerLive]]);
    for (const [name, account] of Object.entries(others)) if (!live.has(name)) live.set(name, await signIn(account));

    const viewerLive = await signIn(viewer);
    expect(listed(await viewerLive.next('online_users_list'))).toEqual(
      [viewer.user.id, mate.user.id, friend.user.id, partner.user.id].sort(),
    );

    // A status change and an end of the connection, each told to those who see the user only.
    for (const [name, account] of Object.entries(others)) {
      expect((await patch(account, '/users/me', { status: 'dnd' })).status).toBe(200);
      live.get(name)!.close();
    }
    const strangerBack = await signIn(stranger);
    await strangerBack.next('online_users_list');
    expect((await patch(stranger, '/users/me', { status: 'idle' })).status).toBe(200);
    for (const account of [mate, friend, partner]) {
      await viewerLive.next('user_updated', about(account.user.id));
      await viewerLive.next('user_offline', about(account.user.id));
    }
    await caughtUp(viewerLive, strangerBack);
    expect(presenceOf(viewerLive, stranger.user.id)).toEqual([]);
    expect(presenceOf(strangerBack, viewer.user.id)).toEqual([]);
  });

  it('of a former mate ends with the last server the two share', async () => {
    const [stay, go] = await Promise.all([register(server, 'Bleibt'), register(server, 'Geht')]);
    const first = await newCommunity(server, stay, 'Erster', [go]);
    const second = await newCommunity(server, stay, 'Zweiter', [go]);
    const [stayLive, goLive] = [await signIn(stay), await signIn(go)];
    await stayLive.next('user_online', about(go.user.id));

    // Still mates in the second server: nothing changes.
    expect((await post(go, `/servers/${first.serverId}/leave`)).status).toBe(200);
    await caughtUp(stayLive, goLive);
    expect(stayLive.received('user_offline')).toEqual([]);
    expect((await patch(go, '/users/me', { status: 'idle' })).status).toBe(200);
    await stayLive.next('user_updated', about(go.user.id));

    // The last one: each goes offline for the other and is heard of no more.
    expect((await post(go, `/servers/${second.serverId}/leave`)).status).toBe(200);
    await stayLive.next('user_offline', about(go.user.id));
    await goLive.next('user_offline', about(stay.user.id));
    expect((await patch(go, '/users/me', { status: 'dnd' })).status).toBe(200);
    goLive.close();
    const goBack = await signIn(go);
    expect(listed(await goBack.next('online_users_list'))).toEqual([go.user.id]);
    expect((await patch(stay, '/users/me', { status: 'dnd' })).status).toBe(200);
    await caughtUp(stayLive, goBack);
    expect(presenceOf(stayLive, go.user.id)).toEqual([]);
    expect(presenceOf(goBack, stay.user.id)).toEqual([]);
  });

  it('of a server’s online members reaches a newcomer in one list, and the newcomer’s reaches them', async () => {
    const [owner, member, hidden, newcomer] = await Promise.all([
      register(server, 'Gründerin'),
      register(server, 'Mitglied'),
      register(server, 'Versteckt'),
      register(server, 'Neu'),
    ]);
    const community = await newCommunity(server, owner, 'Treffpunkt', [member, hidden]);
    expect((await patch(hidden, '/users/me/settings', { show_online_status: false })).status).toBe(200);
    const [ownerLive, memberLive, newcomerLive] = [await signIn(owner), await signIn(member), await signIn(newcomer)];
    await signIn(hidden);
    expect(listed(await newcomerLive.next('online_users_list'))).toEqual([newcomer.user.id]);

    expect((await post(newcomer, `/servers/join/${community.inviteCode}`)).status).toBe(200);
    expect(listed(await newcomerLive.next('online_users_list'))).toEqual([owner.user.id, member.user.id].sort());
    for (const client of [ownerLive, memberLive]) await client.next('user_online', about(newcomer.user.id));
    await caughtUp(newcomerLive);
    expect(presenceOf(newcomerLive, hidden.user.id)).toEqual([]);
  });

  it('of a conversation partner begins with the first message and ends with a block', async () => {
    const [writer, reader] = await Promise.all([register(server, 'Schreiber'), register(server, 'Leser')]);
    const [writerLive, readerLive] = [await signIn(writer), await signIn(reader)];
    await writeDirectly(writerLive, reader);
    await writerLive.next('user_online', about(reader.user.id));
    await readerLive.next('user_online', about(writer.user.id));
    // A second message tells nobody anything new.
    await writeDirectly(writerLive, reader);
    await caughtUp(writerLive, readerLive);
    expect(writerLive.received('user_online')).toEqual([]);
    expect(listed(await (await signIn(reader)).next('online_users_list'))).toEqual(
      [writer.user.id, reader.user.id].sort(),
    );

    expect((await post(reader, `/blocks/${writer.user.id}`)).status).toBe(200);
    await writerLive.next('user_offline', about(reader.user.id));
    await readerLive.next('user_offline', about(writer.user.id));
    expect(listed(await (await signIn(writer)).next('online_users_list'))).toEqual([writer.user.id]);
  });

  it('records carry the fields shown live, and only those that hold something', async () => {
    const [someone, mate] = await Promise.all([register(server, 'Jemand'), register(server, 'Kumpel')]);
    await newCommunity(server, someone, 'Felder', [mate]);
    expect((await patch(someone, '/users/me', { custom_status: 'Im Urlaub', bio: 'Lange Geschichte' })).status).toBe(
      200,
    );
    const mateLive = await signIn(mate);
    await mateLive.next('online_users_list');
    const someoneLive = await signIn(someone);
    const expected = { id: someone.user.id, username: someone.username, status: 'online', custom_status: 'Im Urlaub' };
    expect((await mateLive.next('user_online', about(someone.user.id))).user).toStrictEqual(expected);
    const own = (await someoneLive.next('online_users_list')).users as Array<{ id: string }>;
    expect(own.find((user) => user.id === someone.user.id)).toStrictEqual(expected);
  });
});
