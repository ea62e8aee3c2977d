import { execFile } from 'node:child_process';
import { rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { GatewayClient } from './gatewayClient';
import {
  call,
  freePort,
  metricsText,
  newCommunity,
  register,
  repoRoot,
  startServer,
  type Account,
  type TestServer,
} from './testServer';

// PostgreSQL restarts under a member who sends a message every 100 ms and a client of the REST API. While it
// is away both are told that the service is briefly unavailable, never of an internal error; once it is back,
// every send works again within a few seconds without a restart of kestrun-server, and the channel holds each
// acknowledged message once. The test runs a PostgreSQL of its own, which it may stop and start.

const onPostgresql = process.env.KESTRUN_API_SUITE === 'postgresql';
const BRIEFLY_UNAVAILABLE = 'Der Dienst ist gerade kurz nicht erreichbar. Bitte versuche es gleich noch einmal.';
const SEND_EVERY_MS = 100;
const OUTAGE_MS = 2000;
const RECOVERY_BOUND_MS = 15_000;
const ANSWER_WAIT_MS = 5000;

const run = promisify(execFile);
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const postgresScript = path.join(repoRoot, 'scripts/postgres.sh');

/** A throw-away PostgreSQL on a free loopback port. Stopping and starting it never blocks the test's loops. */
class OwnPostgresql {
  private constructor(
    private readonly dir: string,
    private readonly port: number,
    readonly url: string,
  ) {}

  static async start(): Promise<OwnPostgresql> {
    const port = await freePort();
    const dir = path.join(tmpdir(), `kestrun-pg-restart-${process.pid}-${port}`);
    const { stdout } = await run(postgresScript, ['start', dir, String(port)]);
    return new OwnPostgresql(dir, port, stdout.trim());
  }

  async stop(): Promise<void> {
    await run(postgresScript, ['stop', this.dir]);
  }

  async resume(): Promise<void> {
    await run(postgresScript, ['resume', this.dir, String(this.port)]);
  }

  async remove(): Promise<void> {
    await this.stop();
    rmSync(this.dir, { recursive: true, force: true });
  }
}

interface Send {
  content: string;
  sentAt: number;
  /** "acknowledged" when the sender's own copy came back, else the refusal's text; null when nothing came. */
  outcome: string | null;
  answeredAt?: number;
}

interface RestCall {
  path: string;
  at: number;
  status: number;
  error?: string;
  retryAfter: string | null;
}

interface Message {
  id: string;
  content: string;
}

/** Sends one message after another on the connection, each once the last one was answered, and notes its answer. */
async function keepSending(client: GatewayClient, until: () => boolean, into: Send[]): Promise<void> {
  let refusalsSeen = 0;
  for (let n = 1; !until(); n += 1) {
    const started = Date.now();
    const send: Send = { content: `Nachricht ${n}`, sentAt: started, outcome: null };
    into.push(send);
    client.send({ type: 'send_message', content: send.content, replyTo: null, attachment: null });
    while (send.outcome === null && Date.now() - started < ANSWER_WAIT_MS) {
      const echoed = client
        .received('new_message')
        .some((frame) => (frame.message as Message).content === send.content);
      const refusals = client.received('message_error');
      if (echoed) send.outcome = 'acknowledged';
      else if (refusals.length > refusalsSeen) send.outcome = String(refusals[refusalsSeen++]!.error);
      else await sleep(5);
    }
    if (send.outcome !== null) send.answeredAt = Date.now();
    await sleep(Math.max(0, SEND_EVERY_MS - (Date.now() - started)));
  }
}

/** Asks for the health and for a list that needs the database, every 100 ms, and notes the answers. */
async function keepCalling(
  server: TestServer,
  account: Account,
  serverId: string,
  until: () => boolean,
  into: RestCall[],
) {
  while (!until()) {
    for (const apiPath of ['/healthz', `/servers/${serverId}/channels`]) {
      const at = Date.now();
      const answer = await call(server, 'GET', apiPath, undefined, account.token);
      into.push({
        path: apiPath,
        at,
        status: answer.status,
        error: answer.body.error,
        retryAfter: answer.headers.get('retry-after'),
      });
    }
    await sleep(SEND_EVERY_MS);
  }
}

const countOf = (text: string, line: string) => text.split('\n').filter((entry) => entry.includes(line)).length;

const sampleOf = (metrics: string, name: string) =>
  Number(new RegExp(`^${name} (\\d+)$`, 'm').exec(metrics)?.[1] ?? NaN);

describe.skipIf(!onPostgresql)('a PostgreSQL restart under a sending member', () => {
  let postgresql: OwnPostgresql;
  let server: TestServer;
  let sender: Account;
  let serverId: string;
  let channelId: string;

  beforeAll(async () => {
    postgresql = await OwnPostgresql.start();
    server = await startServer([`--database=${postgresql.url}`]);
    sender = await register(server, 'restart');
    ({ serverId, textChannelId: channelId } = await newCommunity(server, sender, 'Neustart'));
  });

  afterAll(async () => {
    await server?.stop();
    await postgresql?.remove();
  });

  it(
    'refuses as briefly unavailable while it is away and serves again soon after, losing nothing',
    { timeout: 60_000 },
    async () => {
      const client = await GatewayClient.signIn(server, sender.token);
      client.send({ type: 'join_channel', channelId });
      await client.next('message_history');

      const sends: Send[] = [];
      const calls: RestCall[] = [];
      let done = false;
      const loops = [keepSending(client, () => done, sends), keepCalling(server, sender, serverId, () => done, calls)];

      await sleep(1000);
      await postgresql.stop();
      const stoppedAt = Date.now();
      await sleep(OUTAGE_MS);
      const resumingAt = Date.now();
      await postgresql.resume();
      const resumedAt = Date.now();

      const firstWorkingSend = () => sends.find((send) => send.sentAt >= resumedAt && send.outcome === 'acknowledged');
      while (!firstWorkingSend() && Date.now() - resumedAt < RECOVERY_BOUND_MS) await sleep(20);
      const recovered = firstWorkingSend();
      if (recovered) await sleep(1500);
      done = true;
      await Promise.all(loops);
      client.close();
      expect(recovered, 'no send worked after PostgreSQL was back').toBeDefined();
      const recoveredAt = recovered!.sentAt;
      console.log(`first acknowledged send ${recoveredAt - resumedAt} ms after PostgreSQL was back`);

      // Every send was answered; refusals tell the user to try again shortly, and none is an internal error.
      expect(sends.filter((send) => send.outcome === null)).toEqual([]);
      const refusals = sends.filter((send) => send.outcome !== 'acknowledged');
      expect(new Set(refusals.map((send) => send.outcome))).toEqual(new Set([BRIEFLY_UNAVAILABLE]));
      const whileAway = sends.filter((send) => send.sentAt >= stoppedAt && send.sentAt < resumingAt);
      expect(whileAway.length).toBeGreaterThan(5);
      expect(whileAway.every((send) => send.outcome === BRIEFLY_UNAVAILABLE)).toBe(true);
      // Once one send works again, they all do.
      const afterwards = sends.filter((send) => send.sentAt >= recoveredAt);
      expect(afterwards.length).toBeGreaterThan(5);
      expect(afterwards.filter((send) => send.outcome !== 'acknowledged')).toEqual([]);

      // REST: 503 with Retry-After and the same text while away, health 503 too; never a 500; healthy again after.
      expect(calls.filter((entry) => entry.status === 500)).toEqual([]);
      const restWhileAway = calls.filter((entry) => entry.at >= stoppedAt && entry.at < resumingAt);
      const healthWhileAway = restWhileAway.filter((entry) => entry.path === '/healthz');
      const listsWhileAway = restWhileAway.filter((entry) => entry.path !== '/healthz');
      expect(healthWhileAway.length).toBeGreaterThan(2);
      expect(healthWhileAway.every((entry) => entry.status === 503)).toBe(true);
      expect(listsWhileAway.length).toBeGreaterThan(2);
      for (const entry of listsWhileAway) {
        expect(entry.status).toBe(503);
        expect(entry.error).toBe(BRIEFLY_UNAVAILABLE);
        expect(Number(entry.retryAfter)).toBeGreaterThanOrEqual(1);
      }
      // A call that left while the first working send was still under way may have met the database before
      // the pool had it back; those that leave after its answer all find it.
      const restAfterwards = calls.filter((entry) => entry.at >= recovered!.answeredAt!);
      expect(restAfterwards.length).toBeGreaterThan(2);
      expect(restAfterwards.filter((entry) => entry.status !== 200)).toEqual([]);

      // The channel holds each acknowledged message, and no message twice.
      const reader = await GatewayClient.signIn(server, sender.token);
      reader.send({ type: 'join_channel', channelId });
      const history = ((await reader.next('message_history')).messages as Message[]).map((message) => message.content);
      reader.close();
      expect(sends.length).toBeLessThan(100); // the history frame holds the latest 100
      expect(new Set(history).size).toBe(history.length);
      const acknowledged = sends.filter((send) => send.outcome === 'acknowledged').map((send) => send.content);
      expect(acknowledged.filter((content) => !history.includes(content))).toEqual([]);

      // The loss and the return are logged once each and counted.
      expect(countOf(server.output(), 'the database is unavailable')).toBe(1);
      expect(countOf(server.output(), 'the database answers again')).toBe(1);
      const metrics = await metricsText(server);
      expect(sampleOf(metrics, 'kestrun_database_lost_total')).toBe(1);
      expect(sampleOf(metrics, 'kestrun_database_recovered_total')).toBe(1);
    },
  );
});
