import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import path from 'node:path';
import WebSocket from 'ws';

import { call, type Reachable, type TestServer } from './testServer';

export interface Frame {
  type: string;
  [field: string]: unknown;
}

/** The gateway clients a suite has opened, closed together after each test. */
export class OpenClients {
  private readonly clients: GatewayClient[] = [];

  async signIn(server: TestServer, token: string): Promise<GatewayClient> {
    const client = await GatewayClient.signIn(server, token);
    this.clients.push(client);
    return client;
  }

  closeAll(): void {
    this.clients.splice(0).forEach((client) => client.close());
  }
}

/** A gateway connection that records every frame it receives, for tests to wait on. */
export class GatewayClient {
  private readonly frames: Frame[] = [];
  private readonly waiters: Array<() => void> = [];
  closed = false;
  /** The code and reason of the server's closing handshake, once closed. */
  closeCode: number | undefined;
  closeReason = '';

  private constructor(private readonly socket: WebSocket) {
    socket.on('message', (data: WebSocket.RawData) => {
      // eslint-disable-next-line @typescript-eslint/no-base-to-string
      this.frames.push(JSON.parse(data.toString()) as Frame);
      this.waiters.splice(0).forEach((wake) => wake());
    });
    socket.on('close', (code: number, reason: Buffer) => {
      this.closed = true;
      this.closeCode = code;
      this.closeReason = reason.toString();
      this.waiters.splice(0).forEach((wake) => wake());
    });
    // A connection the server resets reports an error before "close"; the "close" is what tests wait for.
    socket.on('error', () => undefined);
  }

  static async connect(server: Reachable, headers: Record<string, string> = {}): Promise<GatewayClient> {
    const socket = new WebSocket(`${server.origin.replace('http', 'ws')}/ws`, { headers });
    await new Promise<void>((resolve, reject) => {
      socket.once('open', () => resolve());
      socket.once('error', reject);
    });
    return new GatewayClient(socket);
  }

  /** Connects and authenticates; resolves once "auth_success" has arrived. */
  static async signIn(server: Reachable, token: string): Promise<GatewayClient> {
    const client = await GatewayClient.connect(server);
    client.send({ type: 'auth', token });
    await client.next('auth_success');
    return client;
  }

  send(frame: object | string): void {
    this.socket.send(typeof frame === 'string' ? frame : JSON.stringify(frame));
  }

  /** Removes and returns the first frame of the type that matches, waiting up to `timeoutMs` for it. */
  async next(type: string, matches: (frame: Frame) => boolean = () => true, timeoutMs = 5000): Promise<Frame> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const index = this.frames.findIndex((frame) => frame.type === type && matches(frame));
      if (index >= 0) return this.frames.splice(index, 1)[0]!;
      const left = deadline - Date.now();
      if (left <= 0 || this.closed) throw new Error(`no "${type}" frame; received: ${JSON.stringify(this.frames)}`);
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiters.push(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    }
  }

  /** The frames of a type received so far, left in place. */
  received(type: string): Frame[] {
    return this.frames.filter((frame) => frame.type === type);
  }

  /**
   * Resolves once every frame the server had queued for this client before it read this probe has arrived:
   * the probe asks to edit a message that does not exist, which the server answers in turn and which changes
   * nothing, and a connection's frames arrive in the order they were queued. Changes made through a request
   * are queued before its answer, so once the answer is in, a frame they would have caused is here or never
   * comes. A closed connection gets nothing more. A refusal with the probe's text that the test has not
   * taken yet would pass for its answer: take the refusals a test expects with `next` before.
   */
  async caughtUp(timeoutMs = 5000): Promise<void> {
    if (this.closed) return;
    this.send({ type: 'edit_message', messageId: randomUUID(), content: 'Probe' });
    // Past its frame allowance the connection is refused the probe instead, just as much in turn.
    await this.next(
      'message_error',
      (frame) => PROBE_ANSWERS.some((answer) => answer.test(String(frame.error))),
      timeoutMs,
    );
  }

  async waitForClose(timeoutMs = 5000): Promise<boolean> {
    const deadline = Date.now() + timeoutMs;
    while (!this.closed && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
    return this.closed;
  }

  close(): void {
    this.socket.close();
  }

  /** Drops the TCP connection without a closing handshake. */
  terminate(): void {
    this.socket.terminate();
  }

  /** Stops reading from the TCP connection, as a client that hangs would: the server's frames pile up. */
  pauseReading(): void {
    this.socket.pause();
  }

  resumeReading(): void {
    this.socket.resume();
  }
}

/**
 * A fixed pause before frames that must not arrive are looked for. Only for frames that cross nodes over the
 * cluster bus, where no answer on one connection marks what another node has sent; on one node use `caughtUp`.
 */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 300));

const PROBE_ANSWERS = [/^Nachricht nicht gefunden\.$/, /^Zu viele Aktionen in kurzer Zeit\./];

/** Resolves once each client has every frame the server had queued for it: see `GatewayClient.caughtUp`. */
export async function caughtUp(...clients: GatewayClient[]): Promise<void> {
  await Promise.all(clients.map((client) => client.caughtUp()));
}

/** Runs one SQL statement on the server's database, for states no request can set up yet. */
export function runSql(server: TestServer, statement: string): void {
  const database = process.env.KESTRUN_TEST_DATABASE;
  if (database) {
    execFileSync('psql', [database, '-q', '-v', 'ON_ERROR_STOP=1', '-c', statement]);
  } else {
    execFileSync('sqlite3', [path.join(server.dataDir, 'kestrun.db'), statement]);
  }
}

/** The rows of a query on the server's database, columns separated by "|". */
export function queryRows(server: TestServer, statement: string): string[] {
  const database = process.env.KESTRUN_TEST_DATABASE;
  const output = database
    ? execFileSync('psql', [database, '-At', '-c', statement])
    : execFileSync('sqlite3', [path.join(server.dataDir, 'kestrun.db'), statement]);
  return output.toString().split('\n').filter(Boolean);
}

/**
 * Gives the user a role with these permission bits in the server, as the role settings will. The server
 * keeps its members' standings until membership changes there, so plant the role before the server's rights
 * are asked for again, e.g. before the next join.
 */
export function grantRole(server: TestServer, serverId: string, userId: string, permissions: number): void {
  const roleId = randomUUID();
  runSql(
    server,
    `INSERT INTO roles (id, server_id, name, color, permissions, position) VALUES ('${roleId}', '${serverId}', ` +
      `'Rolle-${roleId.slice(0, 8)}', '#3b82f6', ${permissions}, 1)`,
  );
  runSql(
    server,
    `INSERT INTO member_roles (server_id, user_id, role_id) VALUES ('${serverId}', '${userId}', '${roleId}')`,
  );
}

/** Hides the channel from the server's everyone role through an overwrite, as the channel settings will. */
export async function hideFromEveryone(
  server: TestServer,
  serverId: string,
  channelId: string,
  ownerToken: string,
): Promise<void> {
  const roles = (await call(server, 'GET', `/servers/${serverId}/roles`, undefined, ownerToken))
    .body as unknown as Array<{
    id: string;
    name: string;
  }>;
  const everyoneId = roles.find((role) => role.name === 'everyone')!.id;
  runSql(
    server,
    `INSERT INTO permission_overwrites (channel_id, role_id, allow_bits, deny_bits) VALUES ('${channelId}', '${everyoneId}', 0, 1)`,
  );
}
