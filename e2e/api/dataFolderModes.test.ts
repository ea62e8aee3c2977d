import { randomBytes } from 'node:crypto';
import { chmodSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { call, freePort, launchServer, outboxMail, register, type ServerProcess } from './testServer';

// The data folder holds addresses, password hashes and direct messages: nobody but the server's account may
// read anything in it, also where an older run or an operator left it open.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);
const boundary = '----kestrun-modus-grenze';

let root: string;
let dataDir: string, sharedUploads: string, elsewhereData: string;
let own: ServerProcess & { origin: string }, shared: ServerProcess & { origin: string };

async function start(data: string, args: string[] = []) {
  const port = await freePort();
  return { ...(await launchServer(port, data, ['--log-level=info', ...args])), origin: `http://127.0.0.1:${port}` };
}

async function upload(on: { origin: string }, token: string, route: string, content: Buffer) {
  const body = Buffer.concat([
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="datei"\r\n\r\n`),
    content,
    Buffer.from(`\r\n--${boundary}--\r\n`),
  ]);
  const response = await fetch(`${on.origin}/api/upload/${route}`, {
    method: 'POST',
    headers: { 'Content-Type': `multipart/form-data; boundary=${boundary}`, Authorization: `Bearer ${token}` },
    body: Uint8Array.from(body),
  });
  expect(response.status, route).toBeLessThan(300);
}

/** Every entry below `folder` with its permission bits, as "name 0600". */
function modes(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: 'utf8' })
    .map((name) => `${name} ${(lstatSync(path.join(folder, name)).mode & 0o777).toString(8).padStart(4, '0')}`)
    .sort();
}

const modeOf = (entry: string) => (lstatSync(entry).mode & 0o777).toString(8).padStart(4, '0');

async function exercise(on: { origin: string }, dataFolder: string) {
  const account = await register(on, 'Modus');
  await upload(on, account.token, 'attachment', randomBytes(4096));
  await upload(on, account.token, 'avatar', png);
  expect((await call(on, 'POST', '/auth/forgot-password', { email: account.email })).status).toBe(200);
  await outboxMail({ dataDir: dataFolder } as Parameters<typeof outboxMail>[0], account.email);
}

beforeAll(async () => {
  root = mkdtempSync(path.join(tmpdir(), 'kestrun-modes-'));
  // Left open as a shell with umask 022 and an older version would have left it.
  dataDir = path.join(root, 'data');
  mkdirSync(path.join(dataDir, 'outbox'), { recursive: true });
  writeFileSync(path.join(dataDir, 'server.log'), 'vom letzten Lauf\n');
  writeFileSync(path.join(dataDir, 'outbox', 'alt.eml'), 'To: jemand@example.org\r\n\r\nalt\r\n');
  chmodSync(dataDir, 0o755);
  chmodSync(path.join(dataDir, 'outbox'), 0o755);
  chmodSync(path.join(dataDir, 'server.log'), 0o644);
  chmodSync(path.join(dataDir, 'outbox', 'alt.eml'), 0o644);
  // An upload folder the operator shares between nodes, outside the data folder.
  elsewhereData = path.join(root, 'node');
  sharedUploads = path.join(root, 'shared-uploads');
  mkdirSync(sharedUploads, { mode: 0o755 });
  chmodSync(sharedUploads, 0o755);
  [own, shared] = await Promise.all([start(dataDir), start(elsewhereData, [`--upload-dir=${sharedUploads}`])]);
  await Promise.all([exercise(own, dataDir), exercise(shared, elsewhereData)]);
});

afterAll(async () => {
  for (const server of [own, shared]) {
    if (!server) continue;
    server.process.kill('SIGTERM');
    await server.exited;
  }
  rmSync(root, { recursive: true, force: true });
});

describe('the data folder', () => {
  it('is its owner’s alone: folders 0700, files 0600, also what an earlier run left open', () => {
    expect(modeOf(dataDir)).toBe('0700');
    const entries = modes(dataDir);
    const names = entries.map((entry) => entry.split(' ')[0] ?? '');
    // What the server was put through is all there: database, uploads, spool, outbox, the old log.
    expect(names).toEqual(expect.arrayContaining(['outbox', 'outbox/alt.eml', 'server.log', 'spool', 'uploads']));
    if (!process.env.KESTRUN_TEST_DATABASE)
      expect(names).toEqual(expect.arrayContaining(['kestrun.db', 'kestrun.db-wal', 'kestrun.db-shm']));
    expect(names.filter((name) => name.startsWith('uploads/'))).toHaveLength(2);
    expect(names.filter((name) => name.startsWith('outbox/') && name !== 'outbox/alt.eml')).toHaveLength(1);
    for (const entry of entries) {
      const name = entry.split(' ')[0] ?? '';
      const folder = lstatSync(path.join(dataDir, name)).isDirectory();
      expect(entry).toBe(`${name} ${folder ? '0700' : '0600'}`);
    }
    expect(own.output()).toMatch(/made 4 file\(s\) and folder\(s\) in \S+ readable by their owner only/);
  });

  it('keeps a shared upload folder as the operator set it, with private files in it, and says so', () => {
    expect(modeOf(sharedUploads)).toBe('0755');
    const entries = modes(sharedUploads);
    expect(entries.filter((entry) => !entry.startsWith('.spool'))).toHaveLength(2);
    for (const entry of entries) {
      const name = entry.split(' ')[0] ?? '';
      const folder = lstatSync(path.join(sharedUploads, name)).isDirectory();
      expect(entry).toBe(`${name} ${folder ? '0700' : '0600'}`);
    }
    expect(modeOf(elsewhereData)).toBe('0700');
    for (const entry of modes(elsewhereData)) expect(entry).toMatch(/ 0[67]00$/);
    expect(shared.output()).toContain(`the upload folder ${sharedUploads} is open to other accounts`);
  });
});
