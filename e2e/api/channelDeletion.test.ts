import { randomUUID } from 'node:crypto';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, grantRole, hideFromEveryone, OpenClients, queryRows, type GatewayClient } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

interface Channel {
  id: string;
  name: string;
  type: string;
}

const MANAGE_CHANNELS = 32;
let server: TestServer;
// `keeper` holds a role with MANAGE_CHANNELS; `member` holds only the everyone role.
let owner: Account, keeper: Account, member: Account, stranger: Account;
let serverId: string;
const open = new OpenClients();

async function newChannel(name: string, type = 'text'): Promise<Channel> {
  const made = await call(
    server,
    'POST',
    `/servers/${serverId}/channels`,
    { name, type, category_id: null },
    owner.token,
  );
  expect(made.status).toBe(201);
  return made.body as unknown as Channel;
}

async function channelIds(account: Account): Promise<string[]> {
  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, account.token);
  return (list.body as unknown as { channels: Channel[] }).channels.map((channel) => channel.id);
}

/** Sends a message through a client that follows the channel and resolves with its id. */
async function post(client: GatewayClient, channel: Channel, content: string): Promise<string> {
  client.send({ type: 'join_channel', channelId: channel.id });
  await client.next('message_history');
  client.send({ type: 'send_message', content, replyTo: null, attachment: null });
  const frame = await client.next('new_message', (f) => (f.message as { content: string }).content === content);
  return (frame.message as { id: string }).id;
}

const rowsOf = (table: string, where: string) =>
  Number(queryRows(server, `SELECT COUNT(*) FROM ${table} WHERE ${where}`)[0]);

const deleteChannel = (channel: Channel, account?: Account, inServer = serverId) =>
  call(server, 'DELETE', `/servers/${inServer}/channels/${channel.id}`, undefined, account?.token);

beforeAll(async () => {
  server = await startServer();
  [owner, keeper, member, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Keeper'),
    register(server, 'Member'),
    register(server, 'Stranger'),
  ]);
  const created = await call(server, 'POST', '/servers', { name: 'Aufräumen' }, owner.token);
  serverId = created.body.id as string;
  const code = created.body.invite_code as string;
  await call(server, 'POST', `/servers/join/${code}`, undefined, keeper.token);
  grantRole(server, serverId, keeper.user.id, MANAGE_CHANNELS);
  await call(server, 'POST', `/servers/join/${code}`, undefined, member.token); // renews the rights snapshot
});

afterEach(() => open.closeAll());
afterAll(async () => server?.stop());

describe('deleting a channel', () => {
  it('removes it with everything it holds and tells the members who could see it', async () => {
    const doomed = await newChannel('abschied');
    const ownerClient = await open.signIn(server, owner.token);
    const memberClient = await open.signIn(server, member.token);
    const messageId = await post(ownerClient, doomed, 'Letzte Worte');
    const pin = await call(server, 'POST', `/channels/${doomed.id}/pins/${messageId}`, undefined, owner.token);
    expect(pin.status).toBe(200);
    expect((await call(server, 'POST', '/bookmarks', { messageId }, member.token)).status).toBe(200);
    const mute = { until: null, level: 'none' };
    expect((await call(server, 'POST', `/channels/${doomed.id}/mute`, mute, member.token)).status).toBe(200);
    await call(
      server,
      'POST',
      `/channels/${doomed.id}/messages/${messageId}/reactions/${encodeURIComponent('👍')}`,
      undefined,
      member.token,
    );

    const answer = await deleteChannel(doomed, keeper);
    expect(answer).toMatchObject({ status: 200, body: { success: true } });
    for (const client of [ownerClient, memberClient]) {
      expect(await client.next('channel_deleted')).toEqual({
        type: 'channel_deleted',
        serverId,
        channelId: doomed.id,
      });
    }

    expect(await channelIds(owner)).not.toContain(doomed.id);
    expect(rowsOf('messages', `channel_id = '${doomed.id}'`)).toBe(0);
    expect(rowsOf('bookmarks', `message_id = '${messageId}'`)).toBe(0);
    expect(rowsOf('reactions', `message_id = '${messageId}'`)).toBe(0);
    expect(rowsOf('channel_mutes', `channel_id = '${doomed.id}'`)).toBe(0);
    const bookmarks = await call(server, 'GET', '/bookmarks', undefined, member.token);
    expect(bookmarks.body).toEqual([]);
    // Both the creation and the deletion are in the server's audit log, each with who did it.
    expect(
      queryRows(server, `SELECT action, actor_id FROM audit_log WHERE details LIKE '%${doomed.id}%' ORDER BY action`),
    ).toEqual([`channel_created|${owner.user.id}`, `channel_deleted|${keeper.user.id}`]);
    const around = await call(
      server,
      'GET',
      `/channels/${doomed.id}/messages/around/${messageId}`,
      undefined,
      owner.token,
    );
    expect(around.status).toBe(404);
  });

  it('tells only those who could see a hidden channel, and frees its voice seats', async () => {
    const hidden = await newChannel('geheim-sprechen', 'voice');
    await hideFromEveryone(server, serverId, hidden.id, owner.token);
    const ownerClient = await open.signIn(server, owner.token);
    const memberClient = await open.signIn(server, member.token);
    ownerClient.send({ type: 'voice_join', channelId: hidden.id });
    await ownerClient.next('voice_state_update', (frame) => frame.action === 'join');

    expect((await deleteChannel(hidden, owner)).status).toBe(200);
    expect(await ownerClient.next('channel_deleted')).toMatchObject({ channelId: hidden.id });
    expect(await ownerClient.next('voice_state_update', (frame) => frame.action === 'leave')).toMatchObject({
      userId: owner.user.id,
      channelId: null,
    });
    await caughtUp(memberClient);
    expect(memberClient.received('channel_deleted')).toEqual([]);
    expect(rowsOf('permission_overwrites', `channel_id = '${hidden.id}'`)).toBe(0);
  });

  it('is refused to whoever may not manage it', async () => {
    const kept = await newChannel('bleibt');
    const hidden = await newChannel('versteckt');
    await hideFromEveryone(server, serverId, hidden.id, owner.token);
    const other = await call(server, 'POST', '/servers', { name: 'Anderswo' }, stranger.token);

    const cases: Array<{
      why: string;
      account?: Account;
      channel: Channel;
      inServer?: string;
      status: number;
      error: string;
    }> = [
      { why: 'signed out', channel: kept, status: 401, error: 'Nicht angemeldet. Bitte melde dich erneut an.' },
      {
        why: 'member without the right',
        account: member,
        channel: kept,
        status: 403,
        error: 'Dafür fehlt dir die Berechtigung.',
      },
      { why: 'hidden from the member', account: member, channel: hidden, status: 404, error: 'Kanal nicht gefunden.' },
      { why: 'stranger', account: stranger, channel: kept, status: 404, error: 'Kanal nicht gefunden.' },
      {
        why: 'under another server',
        account: stranger,
        channel: kept,
        inServer: other.body.id,
        status: 404,
        error: 'Kanal nicht gefunden.',
      },
      {
        why: 'unknown channel',
        account: owner,
        channel: { id: randomUUID(), name: 'x', type: 'text' },
        status: 404,
        error: 'Kanal nicht gefunden.',
      },
    ];
    for (const refused of cases) {
      const answer = await deleteChannel(refused.channel, refused.account, refused.inServer);
      expect({ why: refused.why, status: answer.status, body: answer.body }).toEqual({
        why: refused.why,
        status: refused.status,
        body: { error: refused.error },
      });
    }
    expect(await channelIds(owner)).toEqual(expect.arrayContaining([kept.id, hidden.id]));
  });
});
