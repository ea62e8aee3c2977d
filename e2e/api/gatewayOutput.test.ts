import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { OpenClients, type Frame } from './gatewayClient';
import { call, metricValue, newCommunity, register, startServer, type Account, type TestServer } from './testServer';

// What connections whose clients stop reading may make the server hold: history answers coalesce, one
// connection past its byte limit is cut, and so is the one holding the most when all together pass theirs,
// while everyone else carries on.

const open = new OpenClients();
const slowReaderCuts = 'kestrun_gateway_slow_readers_closed_total';
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The first letter of a history's first message: which channel it is of. */
function historyTag(frame: Frame): string {
  return ((frame.messages as Array<{ content: string }>)[0]?.content ?? '').slice(0, 1);
}

/**
 * A server with three members and three channels: "a" and "b" hold 100 messages of 4,000 characters each
 * (histories of about 410 kB), "c" one short message.
 */
class Stage {
  server!: TestServer;
  owner!: Account;
  member!: Account;
  bystander!: Account;
  channels: Record<'a' | 'b' | 'c', string> = { a: '', b: '', c: '' };

  async start(args: string[]): Promise<void> {
    this.server = await startServer(args);
    [this.owner, this.member, this.bystander] = await Promise.all([
      register(this.server, 'Owner'),
      register(this.server, 'Member'),
      register(this.server, 'Bystander'),
    ]);
    const community = await newCommunity(this.server, this.owner, 'Ausgabe', [this.member, this.bystander]);
    this.channels.a = community.textChannelId;
    for (const tag of ['b', 'c'] as const) {
      const made = await call(
        this.server,
        'POST',
        `/servers/${community.serverId}/channels`,
        { name: `kanal-${tag}`, type: 'text', category_id: null },
        this.owner.token,
      );
      expect(made.status).toBe(201);
      this.channels[tag] = made.body.id as string;
    }
    await this.fill('a', 100, 4000);
    await this.fill('b', 100, 4000);
    await this.fill('c', 1, 10);
  }

  signIn(account: Account) {
    return open.signIn(this.server, account.token);
  }

  join(client: { send(frame: object): void }, tag: 'a' | 'b' | 'c'): void {
    client.send({ type: 'join_channel', channelId: this.channels[tag] });
  }

  metric(name: string): Promise<number> {
    return metricValue(this.server, name);
  }

  /** Whether the REST API and another member's gateway still answer. */
  async othersCarryOn(): Promise<void> {
    const other = await this.signIn(this.bystander);
    this.join(other, 'c');
    expect(historyTag(await other.next('message_history'))).toBe('c');
    other.send({ type: 'send_message', content: 'noch da', replyTo: null, attachment: null });
    expect((await other.next('new_message')).message).toMatchObject({ content: 'noch da' });
    expect((await call(this.server, 'GET', '/users/me', undefined, this.bystander.token)).status).toBe(200);
    expect(other.closed).toBe(false);
  }

  private async fill(tag: 'a' | 'b' | 'c', count: number, length: number): Promise<void> {
    const writer = await this.signIn(this.owner);
    this.join(writer, tag);
    await writer.next('message_history');
    for (let i = 0; i < count; i += 1) {
      const content = `${tag}${i} `.padEnd(length, tag);
      writer.send({ type: 'send_message', content, replyTo: null, attachment: null });
    }
    const last = `${tag}${count - 1} `;
    await writer.next(
      'new_message',
      (frame) => (frame.message as { content: string }).content.startsWith(last),
      20_000,
    );
    writer.close();
  }
}

afterEach(() => open.closeAll());

describe('one connection', () => {
  // Below two of the long histories: a client that stops reading and switches between those channels
  // passes it once the socket buffers are full.
  const stage = new Stage();
  beforeAll(() => stage.start(['--socket-queue-bytes=600000']), 60_000);
  afterAll(() => stage.server.stop());

  it('gets one history per channel while one is unsent, and the last is of the channel joined last', async () => {
    const cutsBefore = await stage.metric(slowReaderCuts);
    const watcher = await stage.signIn(stage.bystander);
    stage.join(watcher, 'c');
    await watcher.next('message_history');
    const reader = await stage.signIn(stage.member);
    reader.pauseReading();
    // Each of these answers alone would be past the byte limit twice over.
    for (let i = 0; i < 150; i += 1) stage.join(reader, 'a');
    stage.join(reader, 'c');
    // The reader takes in nothing now; its typing, relayed to the other followers of "c", tells that the
    // server has taken every join before it.
    reader.send({ type: 'typing' });
    await watcher.next('typing', (frame) => frame.userId === stage.member.user.id, 10_000);
    reader.resumeReading();
    expect(historyTag(await reader.next('message_history', (frame) => historyTag(frame) === 'c', 10_000))).toBe('c');
    const earlier = reader.received('message_history');
    expect(earlier.every((frame) => historyTag(frame) === 'a')).toBe(true);
    // The socket buffers took some before the writer had to wait; the other joins cost nothing.
    expect(earlier.length).toBeLessThan(75);
    expect(reader.closed).toBe(false);
    expect(await stage.metric(slowReaderCuts)).toBe(cutsBefore);
  }, 30_000);

  it('is cut with a policy close when it never reads and asks for histories again and again', async () => {
    const cutsBefore = await stage.metric(slowReaderCuts);
    const hostile = await stage.signIn(stage.member);
    hostile.pauseReading();
    const deadline = Date.now() + 20_000;
    for (let i = 0; Date.now() < deadline && (await stage.metric(slowReaderCuts)) === cutsBefore; i += 1) {
      stage.join(hostile, i % 2 === 0 ? 'a' : 'b');
      await pause(20);
    }
    expect(await stage.metric(slowReaderCuts)).toBe(cutsBefore + 1);
    expect(stage.server.output()).toContain('does not read');

    // The message under way and the closing handshake reach it once it reads again.
    hostile.resumeReading();
    expect(await hostile.waitForClose()).toBe(true);
    expect(hostile.closeCode).toBe(1008);
    expect(hostile.closeReason).toBe('Die Verbindung liest zu langsam und wurde getrennt.');
    await stage.othersCarryOn();

    // The member may come back on a new connection.
    const again = await stage.signIn(stage.member);
    stage.join(again, 'c');
    expect(historyTag(await again.next('message_history'))).toBe('c');
  }, 40_000);
});

describe('all connections together', () => {
  // Each connection may hold two long histories, two of them together may not.
  const stage = new Stage();
  beforeAll(() => stage.start(['--socket-queue-bytes=1000000', '--socket-queue-total-bytes=1500000']), 60_000);
  afterAll(() => stage.server.stop());

  it('lose the one that holds the most when they pass their total, and the others carry on', async () => {
    const cutsBefore = await stage.metric(slowReaderCuts);
    const hostile = await Promise.all([stage.signIn(stage.member), stage.signIn(stage.member)]);
    hostile.forEach((client) => client.pauseReading());
    const deadline = Date.now() + 20_000;
    for (let i = 0; Date.now() < deadline && (await stage.metric(slowReaderCuts)) === cutsBefore; i += 1) {
      for (const client of hostile) stage.join(client, i % 2 === 0 ? 'a' : 'b');
      await pause(20);
    }
    expect(await stage.metric(slowReaderCuts)).toBe(cutsBefore + 1);
    expect(stage.server.output()).toContain('the most of all connections');

    hostile.forEach((client) => client.resumeReading());
    await Promise.all(hostile.map((client) => client.waitForClose(2000)));
    const cut = hostile.filter((client) => client.closed);
    expect(cut.map((client) => client.closeCode)).toEqual([1008]);
    await stage.othersCarryOn();
    // The one left standing holds little now that it reads again, and is served.
    const survivor = hostile.find((client) => !client.closed)!;
    stage.join(survivor, 'c');
    expect(historyTag(await survivor.next('message_history', (frame) => historyTag(frame) === 'c'))).toBe('c');
  }, 40_000);
});
