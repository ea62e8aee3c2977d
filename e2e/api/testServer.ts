import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { noteExit } from './sanitizerReports';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const serverBinary = process.env.KESTRUN_SERVER_BIN ?? path.join(repoRoot, 'build/server/kestrun-server');

export interface TestServer {
  origin: string;
  dataDir: string;
  process: ChildProcess;
  output: () => string;
  /** Sends SIGTERM and resolves with the exit code. */
  stop: () => Promise<number | null>;
}

/** What the request helpers need of a server: where it answers. */
export type Reachable = Pick<TestServer, 'origin'>;

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      probe.close(() => resolve(port));
    });
  });
}

/** The token the test servers give Prometheus for /api/metrics. */
export const METRICS_TOKEN = 'metrics-token-of-the-tests';

/** The server's Prometheus metrics, read with its token. */
export async function metricsText(server: TestServer): Promise<string> {
  const response = await fetch(`${server.origin}/api/metrics`, {
    headers: { Authorization: `Bearer ${METRICS_TOKEN}` },
  });
  if (!response.ok) throw new Error(`/api/metrics answered ${response.status}`);
  return response.text();
}

/** The value of one of the server's own metrics, a line "<name> <value>" without labels. */
export async function metricValue(server: TestServer, name: string): Promise<number> {
  const text = await metricsText(server);
  const match = new RegExp(`^${name} (\\d+)$`, 'm').exec(text);
  if (!match) throw new Error(`no ${name} in the metrics:\n${text}`);
  return Number(match[1]);
}

/** A kestrun-server process, answering on its origin once `launchServer` resolves. */
export interface ServerProcess {
  process: ChildProcess;
  output: () => string;
  /** Resolves with the exit code (null after a signal) once the process has gone. */
  exited: Promise<number | null>;
}

async function waitUntilHealthy(origin: string, server: ServerProcess): Promise<void> {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    if (server.process.exitCode !== null || server.process.signalCode !== null)
      throw new Error(`kestrun-server exited early:\n${server.output()}`);
    try {
      const response = await fetch(`${origin}/api/healthz`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`kestrun-server did not become healthy:\n${server.output()}`);
}

/**
 * Lifts the per-user and per-connection limits: tests send bursts far above what a person does (dozens of
 * messages at once, many connections of one user). A suite about those limits starts without these.
 */
export const UNLIMITED_USE = [
  '--message-rate=0',
  '--upload-rate=0',
  '--link-preview-rate=0',
  '--friend-request-rate=0',
  '--gateway-frame-rate=0',
  '--gateway-connections-per-user=0',
];

/** Whether a test server keeps its own limits of use ("production") or runs with `UNLIMITED_USE`. */
export interface LaunchOptions {
  usageLimits?: 'lifted' | 'production';
  /** A command line that runs the server, e.g. `['prlimit', '--nofile=100:200']` for a low descriptor limit. */
  under?: string[];
}

/**
 * Starts kestrun-server on `port` with its data in `dataDir` and waits until it is healthy. The database is
 * SQLite in that folder, or the PostgreSQL URL in KESTRUN_TEST_DATABASE. `args` are appended; a default flag
 * that `args` also give in the `--name=value` form is left out, so `args` override the defaults.
 */
export async function launchServer(
  port: number,
  dataDir: string,
  args: string[] = [],
  { usageLimits = 'lifted', under = [] }: LaunchOptions = {},
): Promise<ServerProcess> {
  const origin = `http://127.0.0.1:${port}`;
  const database = process.env.KESTRUN_TEST_DATABASE;
  const flagName = (arg: string) => arg.split('=')[0];
  const overridden = new Set(args.map(flagName));
  const defaults = [
    `--listen=127.0.0.1:${port}`,
    `--data-dir=${dataDir}`,
    `--web-root=${path.join(repoRoot, 'client/dist')}`,
    `--public-url=${origin}`,
    '--auth-rate-per-address=100000',
    // Every test comes from the same address; a suite about these limits sets them itself.
    '--sign-in-failures-per-address=0',
    '--reset-requests-per-address=0',
    `--metrics-token=${METRICS_TOKEN}`,
    '--log-level=warn',
    ...(usageLimits === 'lifted' ? UNLIMITED_USE : []),
    ...(database ? [`--database=${database}`] : []),
  ].filter((arg) => !overridden.has(flagName(arg)));
  const [command, ...commandArgs] = [...under, serverBinary, ...defaults, ...args];
  const child = spawn(command!, commandArgs, { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stdout?.on('data', (chunk: Buffer) => (log += chunk.toString()));
  child.stderr?.on('data', (chunk: Buffer) => (log += chunk.toString()));
  // 'close' comes once stderr is read to its end, so a sanitizer's report is whole when it is looked at.
  const exited = new Promise<number | null>((resolve) =>
    child.once('close', (code, signal) => {
      noteExit(`kestrun-server ${args.join(' ')}`.trim(), log, code, signal);
      resolve(code);
    }),
  );
  const server = { process: child, output: () => log, exited };
  await waitUntilHealthy(origin, server);
  return server;
}

/** Starts kestrun-server on a free loopback port with a fresh data folder; see `launchServer`. */
export async function startServer(args: string[] = [], options: LaunchOptions = {}): Promise<TestServer> {
  const port = await freePort();
  const dataDir = mkdtempSync(path.join(tmpdir(), 'kestrun-api-'));
  const { process: child, output, exited } = await launchServer(port, dataDir, args, options);
  return {
    origin: `http://127.0.0.1:${port}`,
    dataDir,
    process: child,
    output,
    stop: async () => {
      if (child.exitCode === null) child.kill('SIGTERM');
      const code = await exited;
      rmSync(dataDir, { recursive: true, force: true });
      return code;
    },
  };
}

export interface UserRecord {
  id: string;
  username: string;
  email: string;
  created_at: string;
  [field: string]: unknown;
}

/** The fields the API answers carry; which of them are present depends on the request. */
export interface ApiBody extends Partial<UserRecord> {
  token?: string;
  user?: UserRecord;
  error?: string;
  message?: string;
  status?: string;
  success?: boolean;
}

export interface ApiAnswer {
  status: number;
  body: ApiBody;
  headers: Headers;
}

export async function call(
  server: Reachable,
  method: string,
  apiPath: string,
  body?: unknown,
  token?: string,
): Promise<ApiAnswer> {
  const headers: Record<string, string> = {};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${server.origin}/api${apiPath}`, {
    method,
    headers,
    body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
  });
  const text = await response.text();
  try {
    return { status: response.status, body: JSON.parse(text) as ApiBody, headers: response.headers };
  } catch {
    throw new Error(`${method} ${apiPath} answered ${response.status} without JSON: ${text}`);
  }
}

let counter = 0;
/** A user name and address no other test uses, also across runs against the same database. */
export function uniqueAccount(prefix = 'user') {
  counter += 1;
  const tag = `${prefix}${Date.now().toString(36)}${process.pid}${counter}`;
  return { username: tag, email: `${tag.toLowerCase()}@example.org`, password: 'richtig-geheim-1' };
}

export async function register(server: Reachable, prefix?: string) {
  const account = uniqueAccount(prefix);
  const answer = await call(server, 'POST', '/auth/register', account);
  if (answer.status !== 201) throw new Error(`registration failed: ${JSON.stringify(answer.body)}`);
  return { ...account, token: answer.body.token!, user: answer.body.user! };
}

/** A registered account with its session token. */
export type Account = Awaited<ReturnType<typeof register>>;

/** A server that `owner` made and `members` joined, with the id of the text channel it starts with. */
export async function newCommunity(server: Reachable, owner: Account, name: string, members: Account[] = []) {
  const created = await call(server, 'POST', '/servers', { name }, owner.token);
  if (created.status !== 201) throw new Error(`server not made: ${JSON.stringify(created.body)}`);
  const serverId = created.body.id as string;
  const inviteCode = created.body.invite_code as string;
  for (const member of members) {
    const joined = await call(server, 'POST', `/servers/join/${inviteCode}`, undefined, member.token);
    if (joined.status !== 200) throw new Error(`${member.username} did not join: ${JSON.stringify(joined.body)}`);
  }
  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, owner.token);
  const channels = (list.body as unknown as { channels: Array<{ id: string; type: string }> }).channels;
  return { serverId, inviteCode, textChannelId: channels.find((channel) => channel.type === 'text')!.id };
}

/** The newest mail in the outbox addressed to `to`, waiting briefly for the mail queue. */
export async function outboxMail(server: TestServer, to: string, timeoutMs = 5000): Promise<string> {
  const deadline = Date.now() + timeoutMs;
  const folder = path.join(server.dataDir, 'outbox');
  while (Date.now() < deadline) {
    let files: string[] = [];
    try {
      files = readdirSync(folder)
        .filter((name) => name.endsWith('.eml'))
        .sort()
        .reverse();
    } catch {
      // no mail written yet
    }
    for (const file of files) {
      const text = readFileSync(path.join(folder, file), 'utf8');
      if (text.includes(`\r\nTo: ${to}\r\n`)) return text;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no mail to ${to} in the outbox`);
}

export function outboxCount(server: TestServer): number {
  try {
    return readdirSync(path.join(server.dataDir, 'outbox')).filter((name) => name.endsWith('.eml')).length;
  } catch {
    return 0;
  }
}

/** Every mail in the outbox addressed to `to`, oldest first. */
export function outboxMailsTo(server: TestServer, to: string): string[] {
  let files: string[];
  try {
    files = readdirSync(path.join(server.dataDir, 'outbox')).filter((name) => name.endsWith('.eml'));
  } catch {
    return [];
  }
  // Names are "<milliseconds>-<sequence>.eml": by time, then by sequence within the same millisecond.
  const order = (name: string) => name.split(/[-.]/).map(Number);
  files.sort((a, b) => {
    const [aTime, aSeq] = order(a);
    const [bTime, bSeq] = order(b);
    return aTime! - bTime! || aSeq! - bSeq!;
  });
  return files
    .map((file) => readFileSync(path.join(server.dataDir, 'outbox', file), 'utf8'))
    .filter((text) => text.includes(`\r\nTo: ${to}\r\n`));
}

/** Waits until the outbox holds `count` mails to `to` (the mail queue writes them in order), then answers them. */
export async function outboxMailsReaching(server: TestServer, to: string, count: number, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const mails = outboxMailsTo(server, to);
    if (mails.length >= count || Date.now() > deadline) return mails;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** The token of the first link to `route` in a mail. */
export function linkToken(mail: string, origin: string, route: string): string {
  const match = mail.match(
    new RegExp(`${origin.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}${route}\\?token=([A-Za-z0-9_-]+)`),
  );
  if (!match?.[1]) throw new Error(`no ${route} link in mail:\n${mail}`);
  return match[1];
}
