import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, GatewayClient, hideFromEveryone, OpenClients, runSql, type Frame } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

interface Channel {
  id: string;
  name: string;
  type: string;
}

let server: TestServer;
let owner: Account, member: Account, bystander: Account, stranger: Account;
let serverId: string;
let general: Channel, other: Channel, voice: Channel;
const open = new OpenClients();

const signIn = (account: Account) => open.signIn(server, account.token);

async function follow(client: GatewayClient, channel: Channel): Promise<Frame> {
  client.send({ type: 'join_channel', channelId: channel.id });
  return client.next('message_history');
}

function messageOf(frame: Frame) {
  return frame.message as { id: string; content: string; channel_id: string; user_id: string };
}

async function createChannel(name: string, type = 'text'): Promise<Channel> {
  const answer = await call(
    server,
    'POST',
    `/servers/${serverId}/channels`,
    { name, type, category_id: null },
    owner.token,
  );
  expect(answer.status).toBe(201);
  return answer.body as unknown as Channel;
}

beforeAll(async () => {
  server = await startServer();
  [owner, member, bystander, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Member'),
    register(server, 'Bystander'),
    register(server, 'Stranger'),
  ]);
  const created = await call(server, 'POST', '/servers', { name: 'Gateway-Test' }, owner.token);
  serverId = created.body.id as string;
  const code = created.body.invite_code as string;
  for (const account of [member, bystander]) {
    expect((await call(server, 'POST', `/servers/join/${code}`, undefined, account.token)).status).toBe(200);
  }
  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, owner.token);
  const channels = (list.body as unknown as { channels: Channel[] }).channels;
  general = channels.find((channel) => channel.type === 'text')!;
  voice = channels.find((channel) => channel.type === 'voice')!;
  other = await createChannel('zweiter-kanal');
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

describe('the road of one message', () => {
  it('reaches the followers, members elsewhere and the sender, and nobody outside', async () => {
    const [a, b, c, d] = await Promise.all([signIn(owner), signIn(member), signIn(bystander), signIn(stranger)]);
    await Promise.all([follow(a, general), follow(b, general), follow(c, other)]);
    a.send({ type: 'send_message', content: 'Hallo zusammen', replyTo: null, attachment: null });
    const frames = await Promise.all([a, b, c].map((client) => client.next('new_message')));
    for (const frame of frames) {
      expect(messageOf(frame)).toMatchObject({
        content: 'Hallo zusammen',
        channel_id: general.id,
        user_id: owner.user.id,
      });
    }
    expect(frames[0]!.message).toMatchObject({
      username: owner.user.username,
      edited_at: null,
      pinned: false,
      reactions: [],
      poll: null,
    });
    await caughtUp(d);
    expect(d.received('new_message')).toEqual([]);
  });

  it('brings the history on every join, oldest first', async () => {
    const [a, b] = await Promise.all([signIn(owner), signIn(member)]);
    await follow(a, general);
    a.send({ type: 'send_message', content: 'erste', replyTo: null, attachment: null });
    const first = messageOf(await a.next('new_message'));
    a.send({ type: 'send_message', content: 'zweite', replyTo: first.id, attachment: null });
    const second = await a.next('new_message');
    expect(second.message).toMatchObject({
      reply_message: { id: first.id, username: owner.user.username, content: 'erste' },
    });

    const history = (await follow(b, general)).messages as Array<{ id: string }>;
    const ids = history.map((message) => message.id);
    expect(ids.indexOf(first.id)).toBeLessThan(ids.indexOf(messageOf(second).id));
    expect(ids.at(-1)).toBe(messageOf(second).id);
  });

  it('reports a mention on its own only where the message alone would not count it', async () => {
    const [a, b, c] = await Promise.all([signIn(owner), signIn(member), signIn(member)]);
    await Promise.all([follow(a, general), follow(b, other), follow(c, general)]);
    const name = member.user.username;

    // "@" and the exact name: the new message itself counts as the mention.
    a.send({ type: 'send_message', content: `hallo @${name}`, replyTo: null, attachment: null });
    await b.next('new_message', (f) => messageOf(f).content === `hallo @${name}`);
    // Another letter case: only a "mention" frame tells, and only where the channel is not open.
    a.send({ type: 'send_message', content: `hallo @${name.toLowerCase()}`, replyTo: null, attachment: null });
    const mention = await b.next('mention');
    expect(mention).toMatchObject({ channelId: general.id, message: { content: `hallo @${name.toLowerCase()}` } });
    await c.next('new_message', (f) => messageOf(f).content === `hallo @${name.toLowerCase()}`);
    await caughtUp(b, c);
    expect(b.received('mention')).toEqual([]);
    expect(c.received('mention')).toEqual([]);
  });

  it('relays typing to the other followers only', async () => {
    const [a, b, c] = await Promise.all([signIn(owner), signIn(member), signIn(bystander)]);
    await Promise.all([follow(a, general), follow(b, general), follow(c, other)]);
    a.send({ type: 'typing' });
    expect(await b.next('typing')).toEqual({
      type: 'typing',
      userId: owner.user.id,
      username: owner.user.username,
      dm: false,
    });
    await caughtUp(a, c);
    expect(a.received('typing')).toEqual([]);
    expect(c.received('typing')).toEqual([]);
  });
});

describe('the order frames keep', () => {
  // Tests that a frame does not come rely on this order; were a change delivered later than the answer
  // to its request or its frame, a missing frame would prove nothing.
  it('queues what a request changes before its answer, and what a frame causes before the next answer', async () => {
    const [a, b] = await Promise.all([signIn(owner), signIn(member)]);
    await Promise.all([follow(a, general), follow(b, general)]);
    const created = await createChannel('reihenfolge');
    await b.caughtUp();
    expect(b.received('channel_created').map((frame) => (frame.channel as Channel).id)).toEqual([created.id]);

    a.send({ type: 'typing' });
    await a.caughtUp();
    await b.caughtUp();
    expect(b.received('typing').map((frame) => frame.userId)).toEqual([owner.user.id]);
  });
});

describe('editing and deleting', () => {
  it('lets authors edit and lets only authors and the owner delete', async () => {
    const [a, b] = await Promise.all([signIn(owner), signIn(member)]);
    await Promise.all([follow(a, general), follow(b, general)]);
    a.send({ type: 'send_message', content: 'vom Besitzer', replyTo: null, attachment: null });
    const ownerMessage = messageOf(await b.next('new_message'));
    b.send({ type: 'send_message', content: 'vom Mitglied', replyTo: null, attachment: null });
    const memberMessage = messageOf(await a.next('new_message', (f) => messageOf(f).content === 'vom Mitglied'));

    b.send({ type: 'edit_message', messageId: ownerMessage.id, content: 'fremd bearbeitet' });
    b.send({ type: 'delete_message', messageId: ownerMessage.id });
    expect((await b.next('message_error')).error).toBe('Nur eigene Nachrichten lassen sich bearbeiten.');
    expect((await b.next('message_error')).error).toBe('Du darfst diese Nachricht nicht löschen.');

    b.send({ type: 'edit_message', messageId: memberMessage.id, content: '  neu  ' });
    const edited = await a.next('message_edited');
    expect(edited.message).toMatchObject({ id: memberMessage.id, content: 'neu' });
    expect(Date.parse((edited.message as { edited_at: string }).edited_at)).not.toBeNaN();

    a.send({ type: 'delete_message', messageId: memberMessage.id });
    expect(await b.next('message_deleted')).toEqual({ type: 'message_deleted', messageId: memberMessage.id });
    await caughtUp(a, b);
    expect(a.received('message_edited').concat(b.received('message_edited'))).toHaveLength(1);
    expect(a.received('message_deleted')).toHaveLength(1);
  });
});

describe('rights in channels', () => {
  it('keeps a channel hidden from members whose everyone role may not see it', async () => {
    const hidden = await createChannel('versteckt');
    await hideFromEveryone(server, serverId, hidden.id, owner.token);

    const listed = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, member.token);
    expect((listed.body as unknown as { channels: Channel[] }).channels.map((c) => c.id)).not.toContain(hidden.id);

    const [a, b] = await Promise.all([signIn(owner), signIn(member)]);
    b.send({ type: 'join_channel', channelId: hidden.id });
    await follow(a, hidden);
    a.send({ type: 'send_message', content: 'geheim', replyTo: null, attachment: null });
    await a.next('new_message');
    await caughtUp(b);
    expect(b.received('message_history')).toEqual([]);
    expect(b.received('new_message')).toEqual([]);
  });

  it('lets only the owner write in an announcement channel', async () => {
    const news = await createChannel('ankuendigungen');
    runSql(server, `UPDATE channels SET is_announcement = 1 WHERE id = '${news.id}'`);
    const [a, b] = await Promise.all([signIn(owner), signIn(member)]);
    await Promise.all([follow(a, news), follow(b, news)]);
    b.send({ type: 'send_message', content: 'darf ich?', replyTo: null, attachment: null });
    expect(await b.next('message_error')).toMatchObject({
      channelId: news.id,
      error: 'Nur Admins können in diesem Kanal schreiben.',
      refused: 'send_message',
      content: 'darf ich?',
    });
    a.send({ type: 'send_message', content: 'Neuigkeiten', replyTo: null, attachment: null });
    const news1 = messageOf(await b.next('new_message'));
    expect(news1.content).toBe('Neuigkeiten');
    // A refused edit has no composer text to give back, so it names nothing to put back.
    b.send({ type: 'edit_message', messageId: news1.id, content: 'übernommen' });
    const refusedEdit = await b.next('message_error');
    expect(refusedEdit.error).toEqual(expect.any(String));
    expect(refusedEdit).not.toHaveProperty('refused');
    expect(refusedEdit).not.toHaveProperty('content');
    expect(b.received('new_message')).toEqual([]);
  });

  it('paces members in slow mode and refuses members in a timeout', async () => {
    const slow = await createChannel('langsam');
    runSql(server, `UPDATE channels SET slowmode_seconds = 30 WHERE id = '${slow.id}'`);
    const b = await signIn(member);
    await follow(b, slow);
    b.send({ type: 'send_message', content: 'eins', replyTo: null, attachment: null });
    await b.next('new_message');
    b.send({ type: 'send_message', content: 'zwei', replyTo: null, attachment: null });
    const refusal = await b.next('slowmode_error');
    expect(refusal.channelId).toBe(slow.id);
    expect(refusal).toMatchObject({ refused: 'send_message', content: 'zwei' });
    expect(refusal.retryAfter).toBeGreaterThanOrEqual(1);
    expect(refusal.retryAfter).toBeLessThanOrEqual(30);

    const c = await signIn(bystander);
    await follow(c, other);
    const until = new Date(Date.now() + 600_000).toISOString();
    runSql(server, `UPDATE members SET timeout_until = '${until}' WHERE user_id = '${bystander.user.id}'`);
    c.send({ type: 'send_message', content: 'still?', replyTo: null, attachment: null });
    expect(await c.next('timeout_active')).toEqual({
      type: 'timeout_active',
      until,
      refused: 'send_message',
      content: 'still?',
    });
    runSql(server, `UPDATE members SET timeout_until = NULL WHERE user_id = '${bystander.user.id}'`);
    await caughtUp(c);
    expect(c.received('new_message')).toEqual([]);
  });
});

describe('direct messages', () => {
  it('delivers to both sides and keeps the conversation', async () => {
    const [a, b] = await Promise.all([signIn(owner), signIn(stranger)]);
    a.send({ type: 'join_dm', targetUserId: stranger.user.id });
    await a.next('dm_history');
    a.send({ type: 'send_dm', content: 'Hallo direkt', replyTo: null, attachment: null });
    const [mine, theirs] = await Promise.all([a.next('new_dm'), b.next('new_dm')]);
    expect(mine).toEqual(theirs);
    expect(mine.message).toMatchObject({
      sender_id: owner.user.id,
      receiver_id: stranger.user.id,
      content: 'Hallo direkt',
      attachment: null,
    });
    b.send({ type: 'join_dm', targetUserId: owner.user.id });
    const history = (await b.next('dm_history')).messages as Array<{ content: string }>;
    expect(history.at(-1)?.content).toBe('Hallo direkt');

    a.send({ type: 'join_dm', targetUserId: owner.user.id });
    await a.next('dm_history');
    a.send({ type: 'send_dm', content: 'an mich', replyTo: null, attachment: null });
    expect((await a.next('dm_error')).error).toBe('Du kannst dir nicht selbst schreiben.');
  });
});

describe('voice presence', () => {
  it('announces joins and leaves and refuses a full channel', async () => {
    runSql(server, `UPDATE channels SET user_limit = 1 WHERE id = '${voice.id}'`);
    const [a, b] = await Promise.all([signIn(owner), signIn(member)]);
    b.send({ type: 'voice_join', channelId: voice.id });
    expect(await a.next('voice_state_update')).toEqual({
      type: 'voice_state_update',
      userId: member.user.id,
      channelId: voice.id,
      action: 'join',
    });
    expect((await b.next('voice_state_update')).userId).toBe(member.user.id);

    // The owner holds every right, IGNORE_VOICE_LIMIT included; a second member does not.
    const c = await signIn(bystander);
    c.send({ type: 'voice_join', channelId: voice.id });
    expect(await c.next('voice_join_error')).toEqual({ type: 'voice_join_error', error: 'Voice-Channel ist voll' });
    a.send({ type: 'voice_join', channelId: voice.id });
    expect(await c.next('voice_state_update', (f) => f.userId === owner.user.id)).toMatchObject({ action: 'join' });

    b.send({ type: 'voice_leave' });
    expect(await a.next('voice_state_update', (f) => f.action === 'leave')).toEqual({
      type: 'voice_state_update',
      userId: member.user.id,
      channelId: null,
      action: 'leave',
    });
    a.send({ type: 'voice_leave' });
    await c.next('voice_state_update', (f) => f.userId === owner.user.id && f.action === 'leave');
  });
});

describe('refusals', () => {
  it('answers every refused frame with the reason the user reads', async () => {
    const [a, b] = await Promise.all([signIn(owner), signIn(member)]);
    const hidden = await createChannel('nur-fuer-den-besitzer');
    await hideFromEveryone(server, serverId, hidden.id, owner.token);
    await Promise.all([follow(a, general), follow(b, general)]);
    const cases: Array<{ frame: Record<string, unknown>; type: string; error: string }> = [
      {
        frame: { type: 'send_message', content: '   ', replyTo: null, attachment: null },
        type: 'message_error',
        error: 'Die Nachricht ist leer.',
      },
      {
        frame: { type: 'edit_message', messageId: 'gibt-es-nicht', content: 'neu' },
        type: 'message_error',
        error: 'Nachricht nicht gefunden.',
      },
      {
        frame: { type: 'edit_message', messageId: 'gibt-es-nicht', content: '  ' },
        type: 'message_error',
        error: 'Die Nachricht ist leer.',
      },
      {
        frame: { type: 'delete_message', messageId: 'gibt-es-nicht' },
        type: 'message_error',
        error: 'Nachricht nicht gefunden.',
      },
      { frame: { type: 'join_channel', channelId: hidden.id }, type: 'message_error', error: 'Kanal nicht gefunden.' },
      { frame: { type: 'join_channel', channelId: voice.id }, type: 'message_error', error: 'Kanal nicht gefunden.' },
      {
        frame: { type: 'voice_join', channelId: general.id },
        type: 'voice_join_error',
        error: 'Diesen Voice-Channel gibt es nicht.',
      },
      {
        frame: {
          type: 'create_poll',
          question: 'Nur eine?',
          options: ['ja'],
          allowMultiple: false,
          anonymous: false,
          durationHours: null,
          replyTo: null,
        },
        type: 'message_error',
        error: 'Eine Umfrage braucht 2 bis 10 Antworten.',
      },
    ];
    for (const { frame, type, error } of cases) {
      b.send(frame);
      expect(await b.next(type), JSON.stringify(frame)).toMatchObject({ type, error });
    }
    // After a refused join the connection still follows the channel it had.
    a.send({ type: 'send_message', content: 'weiterhin hier', replyTo: null, attachment: null });
    expect(messageOf(await b.next('new_message')).content).toBe('weiterhin hier');

    b.send({ type: 'join_dm', targetUserId: owner.user.id });
    await b.next('dm_history');
    b.send({ type: 'send_dm', content: '  ', replyTo: null, attachment: null });
    expect((await b.next('dm_error')).error).toBe('Die Nachricht ist leer.');
    expect(b.closed).toBe(false);
  });
});

describe('connections', () => {
  it('restores the subscription after a reconnect and a re-join', async () => {
    const a = await signIn(owner);
    await follow(a, general);
    const first = await signIn(member);
    first.close();
    const again = await signIn(member);
    const history = (await follow(again, general)).messages as unknown[];
    expect(history.length).toBeGreaterThan(0);
    a.send({ type: 'send_message', content: 'nach dem Wiederverbinden', replyTo: null, attachment: null });
    expect(messageOf(await again.next('new_message')).content).toBe('nach dem Wiederverbinden');
  });

  it('drops garbage frames and keeps the connection working', async () => {
    const a = await signIn(owner);
    await follow(a, general);
    for (const garbage of [
      'kein json',
      '[1,2]',
      '{"type":42}',
      '{"type":"gibt_es_nicht"}',
      '{"type":"send_message"}',
      '{"type":"edit_message","messageId":"x"}',
      '{"type":"join_channel","channelId":7}',
    ]) {
      a.send(garbage);
    }
    a.send({ type: 'send_message', content: 'noch da', replyTo: null, attachment: null });
    expect(messageOf(await a.next('new_message')).content).toBe('noch da');
    expect(a.closed).toBe(false);
  });

  it('closes a connection that signs in with a bad token and ignores frames before sign-in', async () => {
    const client = await GatewayClient.connect(server);
    client.send({ type: 'join_channel', channelId: general.id });
    client.send({ type: 'auth', token: 'falsch' });
    expect(await client.waitForClose()).toBe(true);
    expect(client.received('message_history')).toEqual([]);
  });

  it('refuses upgrades from foreign web pages', async () => {
    await expect(GatewayClient.connect(server, { Origin: 'https://fremd.example' })).rejects.toThrow(/403/);
  });

  it('reports presence to members who share a server', async () => {
    const a = await signIn(owner);
    const online = (await a.next('online_users_list')).users as Array<{ id: string }>;
    expect(online.map((user) => user.id)).toContain(owner.user.id);
    const b = await signIn(member);
    expect(
      (
        (await a.next('user_online', (f) => (f.user as { id: string }).id === member.user.id)).user as {
          email?: string;
        }
      ).email,
    ).toBeUndefined();
    b.close();
    expect(await a.next('user_offline', (f) => f.userId === member.user.id)).toEqual({
      type: 'user_offline',
      userId: member.user.id,
    });
  });
});
