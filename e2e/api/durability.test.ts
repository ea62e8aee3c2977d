import { execFileSync } from 'node:child_process';
import { createHash, randomBytes, randomInt } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { GatewayClient } from './gatewayClient';
import { call, freePort, launchServer, newCommunity, register, type Account, type ServerProcess } from './testServer';

// The server is killed (SIGKILL) again and again while members write and upload; what it acknowledged before
// a kill must be there after the last restart: every delivered message, in its order and once, and every
// answered upload with its bytes. Nothing half written may stay in the data folder.

const KILLS = 5;
const SEND_EVERY_MS = 20;
const UPLOAD_CHUNK = 64 * 1024;
const UPLOAD_CHUNK_PAUSE_MS = 8;

interface Message {
  id: string;
  channel_id: string;
  content: string;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * On PostgreSQL, a database of this test's own in the suite's cluster, so that the server's restarts see
 * only this test's data; on SQLite, nothing (the database lives in the data folder).
 */
function ownDatabase(): { url: string; drop: () => void } | null {
  const suiteDatabase = process.env.KESTRUN_TEST_DATABASE;
  if (!suiteDatabase) return null;
  const name = `kestrun_durable_${process.pid}_${Date.now()}`;
  const psql = (statement: string) =>
    execFileSync('psql', [suiteDatabase, '-q', '-v', 'ON_ERROR_STOP=1', '-c', statement]);
  psql(`CREATE DATABASE ${name}`);
  const url = new URL(suiteDatabase);
  url.pathname = `/${name}`;
  return { url: url.toString(), drop: () => psql(`DROP DATABASE IF EXISTS ${name} WITH (FORCE)`) };
}

/** One server on a fixed port and data folder that can be killed and started again. */
class KillableServer {
  private running: ServerProcess | null = null;
  kills = 0;

  constructor(
    readonly port: number,
    readonly dataDir: string,
    private readonly args: string[],
  ) {}

  get origin(): string {
    return `http://127.0.0.1:${this.port}`;
  }

  async start(): Promise<void> {
    this.running = await launchServer(this.port, this.dataDir, this.args);
  }

  async kill(): Promise<void> {
    const running = this.running!;
    running.process.kill('SIGKILL');
    await running.exited;
    this.running = null;
    this.kills += 1;
  }

  async stop(): Promise<void> {
    if (!this.running) return;
    this.running.process.kill('SIGTERM');
    await this.running.exited;
    this.running = null;
  }
}

/**
 * A member's gateway connection that signs in again and follows the channel again whenever the server is
 * back. Every connection it had is kept with the frames it received.
 */
class FollowingClient {
  readonly connections: GatewayClient[] = [];
  private following: GatewayClient | null = null;
  private stopped = false;
  private readonly loop: Promise<void>;

  constructor(
    private readonly server: KillableServer,
    private readonly account: Account,
    private readonly channelId: string,
  ) {
    this.loop = this.stayConnected();
  }

  /** The connection that follows the channel now, if any. */
  get current(): GatewayClient | null {
    return this.following && !this.following.closed ? this.following : null;
  }

  private async stayConnected(): Promise<void> {
    while (!this.stopped) {
      let client: GatewayClient;
      try {
        client = await GatewayClient.signIn(this.server, this.account.token);
      } catch {
        await sleep(30);
        continue;
      }
      this.connections.push(client);
      try {
        client.send({ type: 'join_channel', channelId: this.channelId });
        await client.next('message_history');
        this.following = client;
      } catch {
        // killed before the channel's history came; the next connection follows it
      }
      while (!client.closed && !this.stopped) await sleep(20);
      this.following = null;
      client.close();
    }
  }

  async stop(): Promise<void> {
    this.stopped = true;
    await this.loop;
  }

  /** The channel's "new_message" frames over all connections, in the order they arrived. */
  delivered(): Message[] {
    return this.connections
      .flatMap((client) => client.received('new_message'))
      .map((frame) => frame.message as Message)
      .filter((message) => message.channel_id === this.channelId);
  }
}

/** A multipart body whose bytes trickle in, so that a kill finds uploads half received. */
function slowMultipart(content: Buffer, boundary: string): ReadableStream<Uint8Array> {
  const body = Buffer.concat([
    Buffer.from(
      `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="daten.bin"\r\n` +
        'Content-Type: application/octet-stream\r\n\r\n',
    ),
    content,
    Buffer.from(`\r\n--${boundary}--\r\n`),
  ]);
  let offset = 0;
  return new ReadableStream<Uint8Array>({
    async pull(controller) {
      if (offset >= body.length) {
        controller.close();
        return;
      }
      await sleep(UPLOAD_CHUNK_PAUSE_MS);
      controller.enqueue(Uint8Array.from(body.subarray(offset, offset + UPLOAD_CHUNK)));
      offset += UPLOAD_CHUNK;
    },
  });
}

const sha256 = (content: Buffer) => createHash('sha256').update(content).digest('hex');

interface Uploads {
  answered: Array<{ url: string; sha256: string }>;
  cut: number;
  refused: Array<{ status: number; body: string }>;
}

/** Uploads files of random bytes one after another until told to stop. */
async function keepUploading(server: KillableServer, account: Account, until: () => boolean, into: Uploads) {
  const boundary = '----kestrun-dauertest';
  while (!until()) {
    const content = randomBytes(randomInt(200_000, 1_500_000));
    try {
      const response = await fetch(`${server.origin}/api/upload/attachment`, {
        method: 'POST',
        headers: {
          Authorization: `Bearer ${account.token}`,
          'Content-Type': `multipart/form-data; boundary=${boundary}`,
        },
        body: slowMultipart(content, boundary),
        duplex: 'half',
      } as RequestInit);
      const text = await response.text();
      if (response.status === 201) {
        into.answered.push({ url: (JSON.parse(text) as { url: string }).url, sha256: sha256(content) });
      } else {
        into.refused.push({ status: response.status, body: text });
      }
    } catch (error) {
      // Refused while the server is down; anything else broke off an upload under way.
      if ((error as { cause?: { code?: string } }).cause?.code !== 'ECONNREFUSED') into.cut += 1;
      await sleep(30);
    }
  }
}

/** Every file under `folder`, as paths relative to it. */
function filesUnder(folder: string): string[] {
  return readdirSync(folder, { recursive: true })
    .map(String)
    .filter((name) => statSync(path.join(folder, name)).isFile())
    .sort();
}

let server: KillableServer;
let database: ReturnType<typeof ownDatabase>;
let sender: Account, reader: Account;
let channelId: string;

beforeAll(async () => {
  database = ownDatabase();
  const dataDir = mkdtempSync(path.join(tmpdir(), 'kestrun-durable-'));
  server = new KillableServer(await freePort(), dataDir, database ? [`--database=${database.url}`] : []);
  await server.start();
  [sender, reader] = await Promise.all([register(server, 'Sender'), register(server, 'Leser')]);
  channelId = (await newCommunity(server, sender, 'Dauertest', [reader])).textChannelId;
});

afterAll(async () => {
  await server?.stop();
  if (server) rmSync(server.dataDir, { recursive: true, force: true });
  database?.drop();
});

/** The channel's whole history as a member reads it: the latest messages, then page by page before them. */
async function wholeHistory(account: Account): Promise<Message[]> {
  const client = await GatewayClient.signIn(server, account.token);
  client.send({ type: 'join_channel', channelId });
  let history = (await client.next('message_history')).messages as Message[];
  client.close();
  while (history.length > 0) {
    const first = history[0]!.id;
    const answer = await call(
      server,
      'GET',
      `/channels/${channelId}/messages/around/${first}`,
      undefined,
      account.token,
    );
    expect(answer.status).toBe(200);
    const page = answer.body as unknown as Message[];
    const at = page.findIndex((message) => message.id === first);
    expect(at).toBeGreaterThanOrEqual(0);
    const earlier = page.slice(0, at);
    if (earlier.length === 0) break;
    history = [...earlier, ...history];
  }
  return history;
}

const sequenceOf = (message: Message) => Number(/^Nachricht (\d+)$/.exec(message.content)?.[1] ?? NaN);

describe('a server killed while members write and upload', () => {
  it('keeps every delivered message and every answered upload', { timeout: 90_000 }, async () => {
    const writer = new FollowingClient(server, sender, channelId);
    const follower = new FollowingClient(server, reader, channelId);

    let sent = 0;
    let sending = true;
    const sendLoop = (async () => {
      while (sending) {
        const client = writer.current;
        if (client) {
          sent += 1;
          client.send({ type: 'send_message', content: `Nachricht ${sent}`, replyTo: null, attachment: null });
        }
        await sleep(SEND_EVERY_MS);
      }
    })();

    const uploads: Uploads = { answered: [], cut: 0, refused: [] };
    let uploading = true;
    const uploadLoops = [1, 2].map(() => keepUploading(server, sender, () => !uploading, uploads));

    const killedAfterMs: number[] = [];
    for (let kill = 0; kill < KILLS; kill += 1) {
      const pause = randomInt(300, 1500);
      killedAfterMs.push(pause);
      await sleep(pause);
      await server.kill();
      await server.start();
    }
    // Once more on the last start, so that writing and uploading after a restart is checked too.
    await sleep(1500);
    sending = false;
    await sendLoop;
    // The sender's own copy of the last message it sent tells that the server has worked through the rest.
    const last = `Nachricht ${sent}`;
    const deadline = Date.now() + 5000;
    while (!writer.delivered().some((message) => message.content === last) && Date.now() < deadline) await sleep(20);
    uploading = false;
    await Promise.all(uploadLoops);
    await Promise.all([writer.stop(), follower.stop()]);

    const history = await wholeHistory(reader);
    const position = new Map(history.map((message, index) => [message.id, index]));
    // Sent in one order on one connection: stored in that order and once each.
    const sequences = history.map(sequenceOf);
    expect(sequences.every((sequence, index) => index === 0 || sequence > sequences[index - 1]!)).toBe(true);
    expect(new Set(history.map((message) => message.id)).size).toBe(history.length);

    const delivered = new Set<string>();
    const checked = new Set<string>();
    for (const client of [writer, follower]) {
      const seen = client.delivered();
      for (const message of seen) {
        delivered.add(message.id);
        expect(position.has(message.id), `delivered but lost: ${message.content}`).toBe(true);
        expect(history[position.get(message.id)!]!.content).toBe(message.content);
        checked.add(message.id);
      }
      // Each member saw the messages once and in the order the history keeps them.
      const places = seen.map((message) => position.get(message.id)!);
      expect(places.every((place, index) => index === 0 || place > places[index - 1]!)).toBe(true);
    }

    expect(uploads.refused).toEqual([]);
    let uploadsChecked = 0;
    for (const upload of uploads.answered) {
      const response = await fetch(`${server.origin}/api${upload.url}`);
      expect(response.status, upload.url).toBe(200);
      expect(sha256(Buffer.from(await response.arrayBuffer())), upload.url).toBe(upload.sha256);
      uploadsChecked += 1;
    }

    const files = filesUnder(server.dataDir);
    const unfinished = files.filter((file) => /(^|\/)\.?spool\//.test(file));
    const stored = files.filter((file) => file.startsWith('uploads'));
    // A stored file is named by its content's hash: a half-written one would not match its name.
    const misnamed = stored.filter((file) => {
      const name = path.basename(file);
      return sha256(readFileSync(path.join(server.dataDir, file))) !== name.slice(0, name.indexOf('.'));
    });
    const unknown = files.filter((file) => !/^(kestrun\.db(-wal|-shm)?|outbox\/.*|spool\/.*|uploads\/.*)$/.test(file));

    console.log(
      [
        `kills: ${server.kills} (after ${killedAfterMs.join(', ')} ms)`,
        `messages sent: ${sent}, delivered: ${delivered.size}, in the history: ${history.length}, checked: ${checked.size}`,
        `uploads answered: ${uploads.answered.length}, cut off by a kill: ${uploads.cut}, checked: ${uploadsChecked}`,
        `data folder after the last restart: ${stored.length} stored uploads; besides them: ${
          files.filter((file) => !stored.includes(file)).join(', ') || 'nothing'
        }`,
      ].join('\n'),
    );
    expect(server.kills).toBe(KILLS);
    expect(delivered.size).toBeGreaterThan(0);
    expect(uploads.answered.length).toBeGreaterThan(0);
    expect(unfinished).toEqual([]);
    expect(misnamed).toEqual([]);
    expect(unknown).toEqual([]);
  });
});
