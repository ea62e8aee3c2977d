import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, OpenClients, type Frame, type GatewayClient } from './gatewayClient';
import { newCommunity, register, startServer, type Account, type TestServer } from './testServer';

// A client that comes back after a lost connection names the last message it holds when it re-joins, and
// gets every message sent since, oldest first, in pages; after too long an absence the newest history and
// a flag that it lacks older ones.

const open = new OpenClients();
const PAGE = 100;
const MISSED_LIMIT = 1000;

interface Held {
  id: string;
  content: string;
}

const messagesOf = (frame: Frame) => frame.messages as Held[];

/** Sends `count` messages "prefix-0", "prefix-1", … padded to `length`; resolves once the last has come back. */
async function sendMany(
  writer: GatewayClient,
  count: number,
  prefix: string,
  kind: 'send_message' | 'send_dm' = 'send_message',
  length = 0,
): Promise<string[]> {
  const contents = Array.from({ length: count }, (_, i) => `${prefix}-${i}`.padEnd(length, '.'));
  for (const content of contents) writer.send({ type: kind, content, replyTo: null, attachment: null });
  const last = contents.at(-1)!;
  await writer.next(
    kind === 'send_message' ? 'new_message' : 'new_dm',
    (frame) => (frame.message as Held).content === last,
    30_000,
  );
  return contents;
}

/** Every page of a catch-up up to the one that completes `count` messages, checked to follow each other. */
async function catchUpPages(client: GatewayClient, type: string, lastSeenId: string, count: number) {
  const pages: Frame[] = [];
  let after = lastSeenId;
  let received = 0;
  do {
    const page = await client.next(type, undefined, 10_000);
    expect(page.afterMessageId).toBe(after);
    expect(page.olderMissed).toBeUndefined();
    const messages = messagesOf(page);
    expect(messages.length).toBeLessThanOrEqual(PAGE);
    pages.push(page);
    received += messages.length;
    if (messages.length > 0) after = messages.at(-1)!.id;
  } while (received < count);
  return { pages, messages: pages.flatMap(messagesOf) };
}

describe('a re-join naming the last message held', () => {
  let server: TestServer;
  let owner: Account, member: Account;
  let channelId: string;

  beforeAll(async () => {
    server = await startServer();
    [owner, member] = await Promise.all([register(server, 'Owner'), register(server, 'Member')]);
    channelId = (await newCommunity(server, owner, 'Nachholen', [member])).textChannelId;
  }, 30_000);
  afterAll(() => server.stop());
  afterEach(() => open.closeAll());

  async function writer(): Promise<GatewayClient> {
    const client = await open.signIn(server, owner.token);
    client.send({ type: 'join_channel', channelId });
    await client.next('message_history');
    return client;
  }

  /** The member follows the channel and answers the id of the newest message it got. */
  async function memberLastSeen(): Promise<string> {
    const client = await open.signIn(server, member.token);
    client.send({ type: 'join_channel', channelId });
    const history = messagesOf(await client.next('message_history'));
    client.close();
    return history.at(-1)!.id;
  }

  it('leaves the first join as it was: the newest 100 and nothing more', async () => {
    const sent = await sendMany(await writer(), 120, 'erst');
    const client = await open.signIn(server, member.token);
    client.send({ type: 'join_channel', channelId });
    const history = await client.next('message_history');
    expect(Object.keys(history).sort()).toEqual(['messages', 'type']);
    expect(messagesOf(history).map((message) => message.content)).toEqual(sent.slice(-PAGE));
    await caughtUp(client);
    expect(client.received('message_history')).toEqual([]);
  }, 30_000);

  it('gets all 150 messages sent while it was away, in order, once each, in two pages', async () => {
    const lastSeen = await memberLastSeen();
    const sent = await sendMany(await writer(), 150, 'weg');
    const back = await open.signIn(server, member.token);
    back.send({ type: 'join_channel', channelId, afterMessageId: lastSeen });
    const { pages, messages } = await catchUpPages(back, 'message_history', lastSeen, 150);
    expect(pages.map((page) => messagesOf(page).length)).toEqual([100, 50]);
    expect(messages.map((message) => message.content)).toEqual(sent);
    expect(new Set(messages.map((message) => message.id)).size).toBe(150);
    await caughtUp(back);
    expect(back.received('message_history')).toEqual([]);
    // Live messages follow the pages as before.
    const live = await sendMany(await writer(), 1, 'danach');
    expect((await back.next('new_message')).message).toMatchObject({ content: live[0] });
  }, 30_000);

  it('gets one empty page when nothing was sent since', async () => {
    const lastSeen = await memberLastSeen();
    const back = await open.signIn(server, member.token);
    back.send({ type: 'join_channel', channelId, afterMessageId: lastSeen });
    const page = await back.next('message_history');
    expect(page).toEqual({ type: 'message_history', afterMessageId: lastSeen, messages: [] });
  });

  it('gets the newest history and the flag after more than the bound was sent', async () => {
    const lastSeen = await memberLastSeen();
    const sent = await sendMany(await writer(), MISSED_LIMIT + 1, 'viel');
    const back = await open.signIn(server, member.token);
    back.send({ type: 'join_channel', channelId, afterMessageId: lastSeen });
    const history = await back.next('message_history', undefined, 10_000);
    expect(history.olderMissed).toBe(true);
    expect(history.afterMessageId).toBeUndefined();
    expect(messagesOf(history).map((message) => message.content)).toEqual(sent.slice(-PAGE));
    await caughtUp(back);
    expect(back.received('message_history')).toEqual([]);
  }, 60_000);

  it('gets exactly the bound when that many were sent', async () => {
    const lastSeen = await memberLastSeen();
    const sent = await sendMany(await writer(), MISSED_LIMIT, 'grenze');
    const back = await open.signIn(server, member.token);
    back.send({ type: 'join_channel', channelId, afterMessageId: lastSeen });
    const { pages, messages } = await catchUpPages(back, 'message_history', lastSeen, MISSED_LIMIT);
    expect(pages).toHaveLength(MISSED_LIMIT / PAGE);
    expect(messages.map((message) => message.content)).toEqual(sent);
  }, 60_000);

  let otherChannelMessage = '';
  beforeAll(async () => {
    const other = await newCommunity(server, owner, 'Anderswo', [member]);
    const client = await open.signIn(server, owner.token);
    client.send({ type: 'join_channel', channelId: other.textChannelId });
    await client.next('message_history');
    client.send({ type: 'send_message', content: 'anderswo', replyTo: null, attachment: null });
    otherChannelMessage = ((await client.next('new_message')).message as Held).id;
    client.close();
  });

  it.each([
    ['a message of no channel', () => '00000000-0000-4000-8000-000000000000'],
    ['a message of another channel', () => otherChannelMessage],
  ])('gets the newest history and the flag when it names %s', async (_, anchor) => {
    const back = await open.signIn(server, member.token);
    back.send({ type: 'join_channel', channelId, afterMessageId: anchor() });
    const history = await back.next('message_history');
    expect(history.olderMissed).toBe(true);
    expect(messagesOf(history)).toHaveLength(PAGE);
  });

  it('drops a join whose last message is no text, as any malformed frame', async () => {
    const back = await open.signIn(server, member.token);
    back.send({ type: 'join_channel', channelId, afterMessageId: 42 });
    await caughtUp(back);
    expect(back.received('message_history')).toEqual([]);
    expect(back.closed).toBe(false);
  });

  it('gets the pages of a repeated join only once while the last is on its way', async () => {
    const lastSeen = await memberLastSeen();
    // Pages of about 400 kB: the socket buffers hold only a few of them before the writer waits.
    const watcher = await writer();
    const sent = await sendMany(watcher, 150, 'lang', 'send_message', 4000);
    const back = await open.signIn(server, member.token);
    back.pauseReading();
    for (let i = 0; i < 40; i += 1) back.send({ type: 'join_channel', channelId, afterMessageId: lastSeen });
    // The client reads nothing now; its typing, relayed to the channel's other followers, tells that the
    // server has taken every join before it.
    back.send({ type: 'typing' });
    await watcher.next('typing', (frame) => frame.userId === member.user.id, 10_000);
    back.resumeReading();
    const { messages } = await catchUpPages(back, 'message_history', lastSeen, 150);
    expect(messages.map((message) => message.content)).toEqual(sent);
    await caughtUp(back);
    // Those the socket took before the writer had to wait were answered again; the others cost nothing.
    expect(back.received('message_history').length).toBeLessThan(40);
    expect(back.closed).toBe(false);
  }, 60_000);
});

describe('a re-join of a conversation naming the last message held', () => {
  let server: TestServer;
  let alice: Account, bob: Account;

  beforeAll(async () => {
    server = await startServer();
    [alice, bob] = await Promise.all([register(server, 'Alice'), register(server, 'Bob')]);
    await newCommunity(server, alice, 'Gemeinsam', [bob]);
  }, 30_000);
  afterAll(() => server.stop());
  afterEach(() => open.closeAll());

  async function inConversation(account: Account, partner: Account): Promise<{ client: GatewayClient; last: Frame }> {
    const client = await open.signIn(server, account.token);
    client.send({ type: 'join_dm', targetUserId: partner.user.id });
    return { client, last: await client.next('dm_history') };
  }

  it('gets all 150 direct messages sent while it was away, in order, once each', async () => {
    const first = await inConversation(alice, bob);
    await sendMany(first.client, 1, 'hallo', 'send_dm');
    const seen = await inConversation(bob, alice);
    const lastSeen = messagesOf(seen.last).at(-1)!.id;
    seen.client.close();

    const sent = await sendMany(first.client, 150, 'dm', 'send_dm');
    const back = await open.signIn(server, bob.token);
    back.send({ type: 'join_dm', targetUserId: alice.user.id, afterMessageId: lastSeen });
    const { pages, messages } = await catchUpPages(back, 'dm_history', lastSeen, 150);
    expect(pages.map((page) => messagesOf(page).length)).toEqual([100, 50]);
    expect(messages.map((message) => message.content)).toEqual(sent);
    expect(new Set(messages.map((message) => message.id)).size).toBe(150);

    // A message of the conversation does not open another one.
    const stranger = await register(server, 'Fremd');
    const elsewhere = await open.signIn(server, bob.token);
    elsewhere.send({ type: 'join_dm', targetUserId: stranger.user.id, afterMessageId: lastSeen });
    const history = await elsewhere.next('dm_history');
    expect(history).toEqual({ type: 'dm_history', messages: [], olderMissed: true });
  }, 30_000);
});

describe('a re-join whose missed messages would pass the bytes a connection may hold', () => {
  let server: TestServer;
  let owner: Account, member: Account;
  let channelId: string;

  // Half of this is what the missed pages may take: 150 messages of 1,000 characters are past it.
  beforeAll(async () => {
    server = await startServer(['--socket-queue-bytes=200000']);
    [owner, member] = await Promise.all([register(server, 'Owner'), register(server, 'Member')]);
    channelId = (await newCommunity(server, owner, 'Eng', [member])).textChannelId;
  }, 30_000);
  afterAll(() => server.stop());
  afterEach(() => open.closeAll());

  it('gets the newest history and the flag, and stays connected', async () => {
    const writer = await open.signIn(server, owner.token);
    writer.send({ type: 'join_channel', channelId });
    await writer.next('message_history');
    await sendMany(writer, 1, 'vorher');
    const reader = await open.signIn(server, member.token);
    reader.send({ type: 'join_channel', channelId });
    const anchor = messagesOf(await reader.next('message_history')).at(-1)!.id;
    reader.close();
    const sent = await sendMany(writer, 150, 'breit', 'send_message', 1000);
    const back = await open.signIn(server, member.token);
    back.send({ type: 'join_channel', channelId, afterMessageId: anchor });
    const history = await back.next('message_history', undefined, 10_000);
    expect(history.olderMissed).toBe(true);
    expect(messagesOf(history).map((message) => message.content)).toEqual(sent.slice(-PAGE));
    expect(back.closed).toBe(false);
  }, 30_000);
});
