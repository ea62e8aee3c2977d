import { randomBytes } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  call,
  freePort,
  linkToken,
  newCommunity,
  outboxMail,
  register,
  startServer,
  uniqueAccount,
  type TestServer,
} from './testServer';
import { until } from './waits';

// Everything a server says at its most talkative, about flows that handle every kind of secret, holds none
// of them. The secrets of the configuration are random per run, so no other text can contain them.
const metricsToken = `metriken-${randomBytes(12).toString('hex')}`;
const voiceSecret = `stimme-${randomBytes(12).toString('hex')}`;
const smtpPassword = `postfach-${randomBytes(12).toString('hex')}`;
const databasePassword = `datenbank-${randomBytes(12).toString('hex')}`;

/** The test database's URL with a password in it, which a trusting loopback PostgreSQL ignores. */
function databaseWithPassword(): string[] {
  const url = process.env.KESTRUN_TEST_DATABASE;
  if (!url) return [];
  const withPassword = new URL(url);
  withPassword.password = databasePassword;
  return [`--database=${withPassword.toString()}`];
}

let server: TestServer, mailing: TestServer;
const secrets = new Map<string, string>();

/** Everything a server wrote: its standard output and error and every log file in its data folder. */
function wholeLog(of: TestServer): string {
  const files = readdirSync(of.dataDir, { recursive: true, encoding: 'utf8' }).filter((name) => name.endsWith('.log'));
  return [of.output(), ...files.map((name) => readFileSync(path.join(of.dataDir, name), 'utf8'))].join('\n');
}

beforeAll(async () => {
  const closedPort = await freePort();
  [server, mailing] = await Promise.all([
    startServer([
      '--log-level=debug',
      `--metrics-token=${metricsToken}`,
      '--voice-api-key=stimm-schluessel',
      `--voice-api-secret=${voiceSecret}`,
      ...databaseWithPassword(),
    ]),
    startServer([
      '--log-level=debug',
      `--smtp=smtp://kestrun:${smtpPassword}@127.0.0.1:${closedPort}`,
      ...databaseWithPassword(),
    ]),
  ]);
  secrets.set('metrics token', metricsToken);
  secrets.set('voice secret', voiceSecret);
  secrets.set('SMTP password', smtpPassword);
  if (process.env.KESTRUN_TEST_DATABASE) secrets.set('database password', databasePassword);
});

afterAll(async () => {
  await Promise.all([server?.stop(), mailing?.stop()]);
});

describe('the log', () => {
  it('names no secret of any flow, at debug level', async () => {
    const owner = await register(server, 'Geheim');
    secrets.set('password', owner.password);
    secrets.set('session token of the registration', owner.token);
    const signIn = await call(server, 'POST', '/auth/login', { email: owner.email, password: owner.password });
    expect(signIn.status).toBe(200);
    secrets.set('session token of the sign-in', signIn.body.token!);

    const { serverId, textChannelId } = await newCommunity(server, owner, 'Tresor');
    const webhook = await call(server, 'POST', `/channels/${textChannelId}/webhooks`, { name: 'Bote' }, owner.token);
    expect(webhook.status).toBe(201);
    const { id: webhookId, token: webhookToken } = webhook.body as { id: string; token: string };
    secrets.set('webhook token', webhookToken);
    const posted = await fetch(`${server.origin}/api/webhooks/${webhookId}/${webhookToken}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ content: 'vom Bot' }),
    });
    expect(posted.status).toBeLessThan(300);
    // A mistyped address holds the token as well.
    expect(
      (await fetch(`${server.origin}/api/webhooks/${webhookId}/${webhookToken}/mehr`, { method: 'POST' })).status,
    ).toBe(404);

    expect((await call(server, 'POST', '/auth/forgot-password', { email: owner.email })).status).toBe(200);
    const resetToken = linkToken(await outboxMail(server, owner.email), server.origin, '/reset-password');
    secrets.set('reset token', resetToken);
    const newPassword = `neu-${randomBytes(8).toString('hex')}`;
    secrets.set('new password', newPassword);
    expect(
      (await call(server, 'POST', '/auth/reset-password', { token: resetToken, password: newPassword })).status,
    ).toBe(200);
    const again = await call(server, 'POST', '/auth/login', { email: owner.email, password: newPassword });
    expect(again.status).toBe(200);
    secrets.set('session token after the reset', again.body.token!);

    const newEmail = uniqueAccount('umgezogen').email;
    const change = await call(
      server,
      'POST',
      '/users/me/change-email',
      { newEmail, password: newPassword },
      again.body.token,
    );
    expect(change.status).toBe(200);
    const confirmToken = linkToken(await outboxMail(server, newEmail), server.origin, '/confirm-email');
    secrets.set('e-mail confirmation token', confirmToken);
    expect((await call(server, 'POST', '/auth/confirm-email', { token: confirmToken })).status).toBe(200);

    const metrics = await fetch(`${server.origin}/api/metrics`, {
      headers: { Authorization: `Bearer ${metricsToken}` },
    });
    expect(metrics.status).toBe(200);
    const channels = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, again.body.token);
    const voice = (channels.body as unknown as { channels: Array<{ id: string; type: string }> }).channels.find(
      (channel) => channel.type === 'voice',
    )!;
    const voiceToken = await call(server, 'POST', '/voice/token', { channelId: voice.id }, again.body.token);
    expect(voiceToken.status).toBe(200);
    secrets.set('voice token', voiceToken.body.token!);

    const mailer = await register(mailing, 'Post');
    secrets.set('session token on the mailing server', mailer.token);
    expect((await call(mailing, 'POST', '/auth/forgot-password', { email: mailer.email })).status).toBe(200);
    await until(() => mailing.output().includes('attempt 1 of'), 'failed mail attempt in the log');

    const logs = { server: wholeLog(server), mailing: wholeLog(mailing) };
    // The flows were logged, down to their debug lines: the check below reads a real log.
    expect(logs.server).toContain(`POST /api/webhooks/${webhookId}/<redacted> 2`);
    expect(logs.server).toContain(`POST /api/webhooks/${webhookId}/<redacted>/mehr 404`);
    expect(logs.server).toContain('POST /api/auth/reset-password 200');
    expect(logs.server).toContain('GET /api/metrics 200');
    for (const [name, secret] of secrets) {
      for (const [which, log] of Object.entries(logs))
        expect(log.includes(secret), `${name} in the ${which} log`).toBe(false);
    }
  });
});
