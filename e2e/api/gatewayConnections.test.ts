import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { GatewayClient, OpenClients, type Frame } from './gatewayClient';
import { call, metricValue, register, startServer, type Account, type TestServer } from './testServer';

// What the server holds for gateway connections, read from its metrics while connections come and go.

interface Channel {
  id: string;
  type: string;
}

const queueLimit = 16;
let server: TestServer;
let owner: Account, member: Account, bystander: Account;
let churners: Account[];
let general: Channel;
const open = new OpenClients();

const signIn = (account: Account) => open.signIn(server, account.token);

async function follow(client: GatewayClient, channel: Channel): Promise<Frame> {
  client.send({ type: 'join_channel', channelId: channel.id });
  return client.next('message_history');
}

function contentOf(frame: Frame): string {
  return (frame.message as { content: string }).content;
}

const metric = (name: string) => metricValue(server, name);

/** The metric once it reads `expected`, or its last reading when it does not get there within the time. */
async function settledMetric(name: string, expected: number, timeoutMs = 5000): Promise<number> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await metric(name);
    if (value === expected || Date.now() > deadline) return value;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function expectHeldConnections(count: number): Promise<void> {
  expect(await settledMetric('kestrun_socket_links_live', count)).toBe(count);
  expect(await settledMetric('kestrun_gateway_sessions_live', count)).toBe(count);
}

beforeAll(async () => {
  server = await startServer([`--socket-queue-limit=${queueLimit}`]);
  [owner, member, bystander] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Member'),
    register(server, 'Bystander'),
  ]);
  churners = await Promise.all(Array.from({ length: 5 }, () => register(server, 'Churn')));
  const created = await call(server, 'POST', '/servers', { name: 'Verbindungen' }, owner.token);
  const serverId = created.body.id as string;
  const code = created.body.invite_code as string;
  for (const account of [member, bystander, ...churners]) {
    expect((await call(server, 'POST', `/servers/join/${code}`, undefined, account.token)).status).toBe(200);
  }
  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, owner.token);
  general = (list.body as unknown as { channels: Channel[] }).channels.find((channel) => channel.type === 'text')!;
});

afterEach(async () => {
  open.closeAll();
  await expectHeldConnections(0);
});

afterAll(async () => {
  await server.stop();
});

describe('connections that close', () => {
  it('are all released while a connection that stays open receives every frame in order', async () => {
    const [keeper, sender] = await Promise.all([signIn(owner), signIn(member)]);
    await Promise.all([follow(keeper, general), follow(sender, general)]);
    await expectHeldConnections(2);

    const messages = 80;
    const sending = (async () => {
      for (let i = 0; i < messages; i += 1) {
        sender.send({ type: 'send_message', content: `Wechsel ${i}`, replyTo: null, attachment: null });
        await new Promise((resolve) => setTimeout(resolve, 15));
      }
    })();
    const rounds = 6;
    const perRound = 50;
    for (let round = 0; round < rounds; round += 1) {
      const batch = await Promise.all(
        Array.from({ length: perRound }, async (_, i) => {
          const client = await GatewayClient.signIn(server, churners[i % churners.length]!.token);
          await follow(client, general);
          return client;
        }),
      );
      expect(await metric('kestrun_socket_links_live')).toBeGreaterThanOrEqual(perRound + 2);
      batch.forEach((client) => client.close());
      await Promise.all(batch.map((client) => client.waitForClose()));
    }
    await sending;

    await expectHeldConnections(2);
    for (let i = 0; i < messages; i += 1) {
      expect(contentOf(await keeper.next('new_message'))).toBe(`Wechsel ${i}`);
    }
    expect(keeper.received('new_message')).toEqual([]);
    expect(keeper.closed).toBe(false);

    keeper.close();
    sender.close();
    await expectHeldConnections(0);
  });

  it('release their link and session however they end', async () => {
    const endings: Array<{ name: string; run: () => Promise<void> }> = [
      {
        name: 'closed before signing in',
        run: async () => {
          const client = await GatewayClient.connect(server);
          client.close();
          await client.waitForClose();
        },
      },
      {
        name: 'signed in, closed without following',
        run: async () => {
          const client = await GatewayClient.signIn(server, bystander.token);
          client.close();
          await client.waitForClose();
        },
      },
      {
        name: 'following, dropped without a closing handshake',
        run: async () => {
          const client = await GatewayClient.signIn(server, bystander.token);
          await follow(client, general);
          client.terminate();
          await client.waitForClose();
        },
      },
      {
        name: 'closed by the server for a bad token',
        run: async () => {
          const client = await GatewayClient.connect(server);
          client.send({ type: 'auth', token: 'falsch' });
          expect(await client.waitForClose()).toBe(true);
        },
      },
      {
        name: 'refused for a foreign origin',
        run: async () => {
          await expect(GatewayClient.connect(server, { Origin: 'https://fremd.example' })).rejects.toThrow(/403/);
        },
      },
    ];
    for (const ending of endings) {
      await Promise.all(Array.from({ length: 20 }, () => ending.run()));
      expect(await settledMetric('kestrun_socket_links_live', 0), ending.name).toBe(0);
      expect(await settledMetric('kestrun_gateway_sessions_live', 0), ending.name).toBe(0);
    }
  });
});

describe('a client that does not read', () => {
  it('is cut off when its queue overflows while the others carry on', async () => {
    const closedBefore = await metric('kestrun_gateway_slow_readers_closed_total');
    const [sender, keeper, slow] = await Promise.all([signIn(owner), signIn(bystander), signIn(member)]);
    await Promise.all([follow(sender, general), follow(keeper, general), follow(slow, general)]);
    slow.pauseReading();

    // Long frames fill the socket buffers quickly; each emoji is one character of the limit but four bytes.
    const filler = '😀'.repeat(3900);
    let sent = 0;
    const deadline = Date.now() + 20_000;
    while (Date.now() < deadline && (await metric('kestrun_gateway_slow_readers_closed_total')) === closedBefore) {
      for (let i = 0; i < 8; i += 1, sent += 1) {
        sender.send({ type: 'send_message', content: `${sent} ${filler}`, replyTo: null, attachment: null });
      }
      const last = `${sent - 1} ${filler}`;
      await sender.next('new_message', (frame) => contentOf(frame) === last, 10_000);
    }
    expect(await metric('kestrun_gateway_slow_readers_closed_total')).toBe(closedBefore + 1);
    // Dropped by the server on its own, before the client reads anything again.
    expect(await settledMetric('kestrun_socket_links_live', 2)).toBe(2);
    expect(await settledMetric('kestrun_gateway_sessions_live', 2)).toBe(2);
    expect(server.output()).toContain('does not read');

    slow.resumeReading();
    expect(await slow.waitForClose()).toBe(true);
    expect(slow.received('new_message').length).toBeLessThan(sent);

    // The reader that keeps up has every message, in order, and the connections that stay keep working.
    for (let i = 0; i < sent; i += 1) {
      expect(contentOf(await keeper.next('new_message'))).toBe(`${i} ${filler}`);
    }
    sender.send({ type: 'send_message', content: 'danach', replyTo: null, attachment: null });
    expect(contentOf(await keeper.next('new_message'))).toBe('danach');
    const late = await signIn(member);
    expect(((await follow(late, general)).messages as Array<{ content: string }>).at(-1)?.content).toBe('danach');
    expect(keeper.closed || sender.closed).toBe(false);
    expect(await metric('kestrun_gateway_slow_readers_closed_total')).toBe(closedBefore + 1);
  }, 60_000);
});
