import { execFile, execFileSync, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { OpenClients, type Frame } from './gatewayClient';
import { noteExit } from './sanitizerReports';
import { call, register, serverBinary, startServer, type Account, type TestServer } from './testServer';

// A backup taken from a running server restores into a fresh database and data folder, on either engine.

const postgres = process.env.KESTRUN_TEST_DATABASE;
const scratch = mkdtempSync(path.join(tmpdir(), 'kestrun-backup-'));
const open = new OpenClients();
const running = promisify(execFile);

interface Message {
  id: string;
  channel_id: string;
  content: string;
  attachments: Array<{ url: string; filename: string }>;
}

/** A place to restore into: a new data folder and, on PostgreSQL, a new database of the suite's cluster. */
interface Target {
  dataDir: string;
  settings: string[];
  drop: () => void;
}

const targets: Target[] = [];

function maintenanceUrl(database: string): string {
  const url = new URL(database);
  url.pathname = '/postgres';
  return url.toString();
}

function newTarget(engine: 'sqlite' | 'postgresql' = postgres ? 'postgresql' : 'sqlite'): Target {
  const dataDir = mkdtempSync(path.join(scratch, 'ziel-'));
  const settings = [`--data-dir=${dataDir}`];
  let drop = () => undefined as void;
  if (engine === 'postgresql') {
    const name = `kestrun_backup_${randomBytes(6).toString('hex')}`;
    const admin = maintenanceUrl(postgres!);
    execFileSync('psql', [admin, '-q', '-v', 'ON_ERROR_STOP=1', '-c', `CREATE DATABASE ${name}`]);
    const url = new URL(postgres!);
    url.pathname = `/${name}`;
    settings.push(`--database=${url.toString()}`);
    drop = () => execFileSync('psql', [admin, '-q', '-c', `DROP DATABASE IF EXISTS ${name} WITH (FORCE)`]);
  } else {
    settings.push(`--database=sqlite:${path.join(dataDir, 'kestrun.db')}`);
  }
  const target = { dataDir, settings, drop };
  targets.push(target);
  return target;
}

/** The settings that point a command at the server's own database and data folder. */
function settingsOf(server: TestServer, database = postgres): string[] {
  return [`--data-dir=${server.dataDir}`, ...(database ? [`--database=${database}`] : [])];
}

function admin(args: string[], settings: string[]) {
  const run = spawnSync(serverBinary, ['admin', ...args, ...settings], { encoding: 'utf8' });
  noteExit(`kestrun-server admin ${args.join(' ')}`, run.stderr + run.stdout, run.status, run.signal);
  return { status: run.status, out: run.stdout, err: run.stderr };
}

/** Runs the export without blocking, so gateway traffic goes on meanwhile. */
async function exportWhileRunning(server: TestServer, file: string): Promise<{ out: string; err: string }> {
  try {
    const { stdout, stderr } = await running(serverBinary, ['admin', 'export', file, ...settingsOf(server)]);
    return { out: stdout, err: stderr };
  } catch (error) {
    const failed = error as { stdout?: string; stderr?: string; code?: number; signal?: NodeJS.Signals };
    noteExit(
      'kestrun-server admin export',
      `${failed.stderr ?? ''}${failed.stdout ?? ''}`,
      failed.code ?? null,
      failed.signal ?? null,
    );
    throw error;
  }
}

async function history(server: TestServer, account: Account, channelId: string): Promise<Message[]> {
  const client = await open.signIn(server, account.token);
  client.send({ type: 'join_channel', channelId });
  return (await client.next('message_history')).messages as Message[];
}

const pdf = (tag: string) => Buffer.from(`%PDF-1.4\n% ${tag}\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n`);

async function uploadAttachment(server: TestServer, account: Account, content: Buffer) {
  const form = new FormData();
  form.append('file', new Blob([Uint8Array.from(content)], { type: 'application/pdf' }), 'Protokoll.pdf');
  const response = await fetch(`${server.origin}/api/upload/attachment`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${account.token}` },
    body: form,
  });
  expect(response.status).toBe(201);
  return (await response.json()) as { url: string; filename: string; mimetype: string; size: number };
}

async function textChannel(server: TestServer, owner: Account, serverId: string, name: string): Promise<string> {
  const made = await call(
    server,
    'POST',
    `/servers/${serverId}/channels`,
    { name, type: 'text', category_id: null },
    owner.token,
  );
  expect(made.status).toBe(201);
  return made.body.id as string;
}

afterEach(() => {
  open.closeAll();
});

afterAll(() => {
  for (const target of targets) target.drop();
  rmSync(scratch, { recursive: true, force: true });
});

describe('backup of a running server', () => {
  let source: TestServer;
  let owner: Account, friend: Account;
  let serverId: string, busyChannel: string, filesChannel: string;
  let document: Buffer;
  const dmText = `Unter uns ${randomBytes(4).toString('hex')}`;
  const sent: string[] = [];
  let backup: string;
  let sentBeforeExport = 0;
  let exportOutput: { out: string; err: string };

  beforeAll(async () => {
    source = await startServer();
    [owner, friend] = await Promise.all([register(source, 'Sicherer'), register(source, 'Freund')]);
    const created = await call(source, 'POST', '/servers', { name: 'Archiv' }, owner.token);
    serverId = created.body.id as string;
    busyChannel = await textChannel(source, owner, serverId, 'verlauf');
    filesChannel = await textChannel(source, owner, serverId, 'dateien');

    const role = await call(
      source,
      'POST',
      `/servers/${serverId}/roles`,
      { name: 'Neue Rolle', color: '#99aab5', permissions: 3 },
      owner.token,
    );
    const edited = await call(
      source,
      'PATCH',
      `/servers/${serverId}/roles/${role.body.id as string}`,
      { ...role.body, name: 'Archivar', color: '#3b82f6' },
      owner.token,
    );
    expect(edited.status).toBe(200);

    document = pdf(randomBytes(16).toString('hex'));
    const attachment = await uploadAttachment(source, owner, document);
    const writer = await open.signIn(source, owner.token);
    writer.send({ type: 'join_channel', channelId: filesChannel });
    await writer.next('message_history');
    writer.send({ type: 'send_message', content: 'Das Protokoll', replyTo: null, attachment });
    await writer.next('new_message');

    writer.send({ type: 'join_dm', targetUserId: friend.user.id });
    await writer.next('dm_history');
    writer.send({ type: 'send_dm', content: dmText, replyTo: null, attachment: null });
    await writer.next('new_dm');

    // The writer keeps sending, one message after the other, until the export is done.
    writer.send({ type: 'join_channel', channelId: busyChannel });
    await writer.next('message_history');
    let exporting = true;
    const sendOne = async () => {
      const content = `Nachricht ${sent.length + 1}`;
      writer.send({ type: 'send_message', content, replyTo: null, attachment: null });
      await writer.next('new_message', (frame: Frame) => (frame.message as Message).content === content);
      sent.push(content);
    };
    for (let i = 0; i < 10; i += 1) await sendOne();
    const writing = (async () => {
      while (exporting && sent.length < 90) await sendOne();
    })();
    sentBeforeExport = sent.length;
    backup = path.join(scratch, 'sicherung.kbak');
    exportOutput = await exportWhileRunning(source, backup).finally(() => {
      exporting = false;
    });
    await writing;
  });

  afterAll(async () => {
    await source.stop();
  });

  it('writes one file only its owner may read, and tells what it did', () => {
    expect(statSync(backup).mode & 0o777).toBe(0o600);
    expect(exportOutput.out).toMatch(/^wrote .* \d+ rows, \d+ uploads, \d+ bytes\n$/);
    expect(exportOutput.err).toContain('export: messages:');
    const manifest = JSON.parse(readFileSync(backup, 'utf8').split('\n')[0]!) as Record<string, unknown>;
    expect(manifest).toMatchObject({ format: 'kestrun-backup', version: 1 });
    expect(Object.keys(manifest.tables as object)).not.toContain('sessions');
  });

  it('restores into a fresh target: accounts, servers, roles, messages, uploads and direct messages', async () => {
    const target = newTarget();
    const restored = admin(['import', backup], target.settings);
    expect(restored.status, restored.err).toBe(0);
    expect(restored.out).toMatch(/^restored .* \d+ rows, [1-9]\d* uploads\n$/);

    const copy = await startServer(target.settings);
    try {
      const signedIn = await call(copy, 'POST', '/auth/login', { email: owner.email, password: owner.password });
      expect(signedIn.status).toBe(200);
      const account = { ...owner, token: signedIn.body.token! };
      // Sessions stay out of a backup: the old token signs in no more.
      expect((await call(copy, 'GET', '/users/me', undefined, owner.token)).status).toBe(401);

      // The snapshot holds a prefix of what the writer sent, in order, at least what was sent before it began.
      const busy = (await history(copy, account, busyChannel)).map((message) => message.content);
      expect(busy.length).toBeGreaterThanOrEqual(sentBeforeExport);
      expect(busy).toEqual(sent.slice(0, busy.length));

      const [withFile] = await history(copy, account, filesChannel);
      expect(withFile?.content).toBe('Das Protokoll');
      const stored = await fetch(`${copy.origin}/api${withFile!.attachments[0]!.url}`);
      expect(Buffer.from(await stored.arrayBuffer())).toEqual(document);

      const client = await open.signIn(copy, account.token);
      client.send({ type: 'join_dm', targetUserId: friend.user.id });
      const dms = (await client.next('dm_history')).messages as Array<{ content: string; receiver_id: string }>;
      expect(dms).toEqual([expect.objectContaining({ content: dmText, receiver_id: friend.user.id })]);

      const roles = await call(copy, 'GET', `/servers/${serverId}/roles`, undefined, account.token);
      expect(roles.body as unknown as Array<{ name: string; color: string }>).toContainEqual(
        expect.objectContaining({ name: 'Archivar', color: '#3b82f6' }),
      );

      // The restored server goes on: a new message lands after the old ones.
      const writer = await open.signIn(copy, account.token);
      writer.send({ type: 'join_channel', channelId: busyChannel });
      await writer.next('message_history');
      writer.send({ type: 'send_message', content: 'Nach der Rückkehr', replyTo: null, attachment: null });
      await writer.next('new_message');
      expect((await history(copy, account, busyChannel)).at(-1)?.content).toBe('Nach der Rückkehr');
    } finally {
      await copy.stop();
    }

    expect(admin(['import', backup, '--force'], target.settings).status).toBe(2);
    const again = admin(['import', backup], target.settings);
    expect(again.status).toBe(1);
    expect(again.err).toContain('import: the target database has accounts already');
  });

  it('refuses damaged and foreign files, and a damaged one leaves the target as it was', () => {
    const whole = readFileSync(backup);
    const lines = whole.toString('latin1').split('\n');
    const newer = JSON.parse(lines[0]!) as Record<string, unknown>;
    newer.migration = 9999;
    const cases: Array<[string, Buffer, string]> = [
      ['truncated', whole.subarray(0, Math.floor(whole.length * 0.6)), 'damaged or incomplete'],
      ['without its last line', whole.subarray(0, whole.length - lines.at(-2)!.length - 1), 'damaged or incomplete'],
      [
        'from a newer program',
        Buffer.concat([Buffer.from(JSON.stringify(newer)), whole.subarray(lines[0]!.length)]),
        'newer kestrun-server',
      ],
      ['not a backup', Buffer.from('hallo\n'), 'not a backup'],
    ];
    const target = newTarget();
    for (const [name, content, error] of cases) {
      const file = path.join(scratch, `kaputt-${name.replace(/ /g, '-')}.kbak`);
      writeFileSync(file, content);
      const refused = admin(['import', file], target.settings);
      expect(refused.status, name).toBe(1);
      expect(refused.err, name).toContain(error);
    }
    // Nothing of the refused imports stayed behind: no upload, no spooled file, and the whole backup still goes in.
    const filesIn = (folder: string) => readdirSync(path.join(target.dataDir, folder));
    expect([...filesIn('uploads'), ...filesIn('spool')]).toEqual([]);
    const restored = admin(['import', backup], target.settings);
    expect(restored.status, restored.err).toBe(0);
  });

  it('keeps an existing file unless told to replace it', () => {
    const file = path.join(scratch, 'vorhanden.kbak');
    writeFileSync(file, 'alt');
    const refused = admin(['export', file], settingsOf(source));
    expect(refused.status).toBe(1);
    expect(refused.err).toContain('exists already (give --force to replace it)');
    expect(readFileSync(file, 'utf8')).toBe('alt');

    const replaced = admin(['export', file, '--force'], settingsOf(source));
    expect(replaced.status, replaced.err).toBe(0);
    expect(readFileSync(file, 'utf8')).toMatch(/^\{"format":"kestrun-backup"/);
    expect(statSync(file).mode & 0o777).toBe(0o600);
    // No temporary file is left beside it.
    expect(readdirSync(scratch).filter((name) => name.includes('.part-'))).toEqual([]);
  });
});

describe.runIf(postgres)('backup across engines', () => {
  it('restores a backup of an SQLite server into PostgreSQL', async () => {
    const sqlite = `sqlite:${path.join(mkdtempSync(path.join(scratch, 'quelle-')), 'kestrun.db')}`;
    const source = await startServer([`--database=${sqlite}`]);
    const file = path.join(scratch, 'von-sqlite.kbak');
    let account: Account, channelId: string;
    try {
      account = await register(source, 'Umzug');
      const created = await call(source, 'POST', '/servers', { name: 'Umzug' }, account.token);
      channelId = await textChannel(source, account, created.body.id as string, 'umzug');
      const writer = await open.signIn(source, account.token);
      writer.send({ type: 'join_channel', channelId });
      await writer.next('message_history');
      writer.send({ type: 'send_message', content: 'Grüße über Engines hinweg', replyTo: null, attachment: null });
      await writer.next('new_message');
      const written = admin(['export', file], settingsOf(source, sqlite));
      expect(written.status, written.err).toBe(0);
    } finally {
      await source.stop();
    }

    const target = newTarget('postgresql');
    const restored = admin(['import', file], target.settings);
    expect(restored.status, restored.err).toBe(0);
    const copy = await startServer(target.settings);
    try {
      const signedIn = await call(copy, 'POST', '/auth/login', { email: account.email, password: account.password });
      expect(signedIn.status).toBe(200);
      const messages = await history(copy, { ...account, token: signedIn.body.token! }, channelId);
      expect(messages.map((message) => message.content)).toEqual(['Grüße über Engines hinweg']);
    } finally {
      await copy.stop();
    }
  });
});
