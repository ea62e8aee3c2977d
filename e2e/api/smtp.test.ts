import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import net from 'node:net';
import path from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';

import { call, freePort, linkToken, register, startServer, type TestServer } from './testServer';
import { until } from './waits';

// Mails go through a real SMTP server on loopback when one is configured.
let sink: ChildProcess;
let maildir: string;
let server: TestServer;

beforeAll(async () => {
  maildir = mkdtempSync(path.join(tmpdir(), 'kestrun-smtp-'));
  const port = await freePort();
  sink = spawn(
    '/usr/bin/aiosmtpd',
    ['-n', '-l', `127.0.0.1:${port}`, '-c', 'aiosmtpd.handlers.Mailbox', path.join(maildir, 'mail')],
    {
      stdio: 'ignore',
    },
  );
  await until(() => accepts(port), 'the SMTP sink listens');
  server = await startServer([`--smtp=smtp://127.0.0.1:${port}`, '--mail-from=Kestrun <konto@kestrun.test>']);
});

afterAll(async () => {
  await server?.stop();
  sink?.kill('SIGTERM');
  rmSync(maildir, { recursive: true, force: true });
});

/** Whether something listens on the loopback port. */
function accepts(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

async function deliveredMails(): Promise<string[]> {
  const folder = path.join(maildir, 'mail', 'new');
  const files = await until((): string[] | undefined => {
    try {
      const names = readdirSync(folder);
      return names.length > 0 ? names : undefined;
    } catch {
      return undefined; // not created yet
    }
  }, 'a delivered mail');
  return files.map((file) => readFileSync(path.join(folder, file), 'utf8'));
}

it('delivers the reset mail through SMTP instead of the outbox', async () => {
  const account = await register(server, 'Smtp');
  expect((await call(server, 'POST', '/auth/forgot-password', { email: account.email })).status).toBe(200);
  const mails = await deliveredMails();
  expect(mails).toHaveLength(1);
  const mail = mails[0] ?? '';
  expect(mail).toContain(`To: ${account.email}`);
  expect(mail).toContain('From: Kestrun <konto@kestrun.test>');
  expect(linkToken(mail, server.origin, '/reset-password')).toMatch(/^[A-Za-z0-9_-]{43}$/);
});
