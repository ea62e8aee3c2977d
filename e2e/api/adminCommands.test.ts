import { spawnSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { noteExit } from './sanitizerReports';
import { call, register, serverBinary, startServer, uniqueAccount, type TestServer } from './testServer';

// The operator's commands act on the running server's database from the shell.

let server: TestServer;

beforeAll(async () => {
  server = await startServer();
});

afterAll(async () => {
  await server.stop();
});

/** Runs `kestrun-server admin …` against the test server's database. */
function admin(args: string[], input = '') {
  const database = process.env.KESTRUN_TEST_DATABASE;
  const settings = [`--data-dir=${server.dataDir}`, `--public-url=${server.origin}`];
  if (database) settings.push(`--database=${database}`);
  const run = spawnSync(serverBinary, ['admin', ...args, ...settings], { input, encoding: 'utf8' });
  noteExit(`kestrun-server admin ${args.join(' ')}`, run.stderr + run.stdout, run.status, run.signal);
  return { status: run.status, out: run.stdout, err: run.stderr };
}

describe('admin commands', () => {
  it('creates an account that can sign in at once', async () => {
    const { username, email } = uniqueAccount('made');
    const made = admin(['create-user', username, email], 'lang-genug-123\n');
    expect(made.status, made.err).toBe(0);
    expect(made.out).toContain(`created user ${username}`);
    const signedIn = await call(server, 'POST', '/auth/login', { email, password: 'lang-genug-123' });
    expect(signedIn.status).toBe(200);

    const refused: Array<[string[], string, number]> = [
      [['create-user', username, 'anders@example.org'], 'lang-genug-123\n', 1],
      [['create-user', 'Neu', 'neu@example.org'], 'kurz\n', 1],
      [['create-user', 'Neu', 'neu@example.org'], '', 2],
      [['create-user', 'Neu'], 'lang-genug-123\n', 2],
      [['unbekannt'], '', 2],
    ];
    for (const [args, input, status] of refused) {
      const run = admin(args, input);
      expect(run.status, args.join(' ')).toBe(status);
      expect(run.err).not.toBe('');
    }
  });

  it('prints a reset link that sets a new password', async () => {
    const account = await register(server, 'vergessen');
    const run = admin(['reset-password', account.email]);
    expect(run.status, run.err).toBe(0);
    const link = new URL(run.out.trim());
    expect(`${link.origin}${link.pathname}`).toBe(`${server.origin}/reset-password`);
    const token = link.searchParams.get('token');
    expect((await call(server, 'POST', '/auth/reset-password', { token, password: 'ganz-neu-456' })).status).toBe(200);
    expect((await call(server, 'POST', '/auth/login', { email: account.email, password: 'ganz-neu-456' })).status).toBe(
      200,
    );
    expect(admin(['reset-password', 'niemand@example.org']).status).toBe(1);
  });

  it('hands a server to another account, which may then run it', async () => {
    const [founder, heir] = await Promise.all([register(server, 'gruender'), register(server, 'erbe')]);
    const created = await call(server, 'POST', '/servers', { name: 'Erbstück' }, founder.token);
    const serverId = created.body.id as string;
    expect((await call(server, 'PATCH', `/servers/${serverId}`, { name: 'Meins' }, heir.token)).status).not.toBe(200);
    const run = admin(['make-owner', serverId, heir.email]);
    expect(run.status, run.err).toBe(0);
    // The heir is a member now and owns the server.
    const mine = await call(server, 'GET', '/servers', undefined, heir.token);
    const listed = (mine.body as unknown as Array<{ id: string; owner_id: string }>).find(
      (each) => each.id === serverId,
    );
    expect(listed?.owner_id).toBe(heir.user.id);
    expect(admin(['make-owner', '00000000-0000-4000-8000-000000000000', heir.email]).status).toBe(1);
    expect(admin(['make-owner', serverId, 'niemand@example.org']).status).toBe(1);
  });
});
