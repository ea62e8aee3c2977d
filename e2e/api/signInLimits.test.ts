import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  call,
  linkToken,
  outboxMailsReaching,
  outboxMailsTo,
  register,
  startServer,
  uniqueAccount,
  type Account,
  type TestServer,
} from './testServer';

// Requests seem to come from the address in X-Forwarded-For, as behind a reverse proxy. The limits per
// address are small so that a test reaches them; the others keep their defaults: ten failures per
// account, then a delay from one second doubling up to five minutes, three reset mails per account.
let server: TestServer;
beforeAll(async () => {
  server = await startServer([
    '--trusted-proxy=127.0.0.1',
    '--sign-in-failures-per-address=6',
    '--reset-requests-per-address=4',
  ]);
});
afterAll(async () => {
  await server.stop();
});

interface Answer {
  status: number;
  body: { error?: string; token?: string; [field: string]: unknown };
  retryAfter: string | null;
}

async function from(address: string, apiPath: string, body: unknown): Promise<Answer> {
  const response = await fetch(`${server.origin}/api${apiPath}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Forwarded-For': address },
    body: JSON.stringify(body),
  });
  return {
    status: response.status,
    body: (await response.json()) as Answer['body'],
    retryAfter: response.headers.get('Retry-After'),
  };
}

const signIn = (address: string, account: Pick<Account, 'email'>, password: string) =>
  from(address, '/auth/login', { email: account.email, password });
const forgot = (address: string, email: string) => from(address, '/auth/forgot-password', { email });
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('failed sign-ins', () => {
  it('never lock out the owner: a fresh address signs in while the failing addresses are held', async () => {
    const owner = await register(server, 'Besitz');
    for (let i = 1; i <= 12; i += 1) {
      const guess = await signIn(`198.51.100.${i}`, owner, `geraten-${i}`);
      expect({ i, status: guess.status, body: guess.body }).toEqual({
        i,
        status: 401,
        body: { error: 'E-Mail oder Passwort ist falsch.' },
      });
    }

    const attacker = await signIn('198.51.100.3', owner, owner.password);
    expect(attacker.status).toBe(429);
    expect(attacker.body.error).toMatch(
      /^Zu viele fehlgeschlagene Anmeldungen bei diesem Konto\. Bitte warte \d+ Sekunden?\.$/,
    );
    expect(Number(attacker.retryAfter)).toBeGreaterThanOrEqual(1);

    const signedIn = await signIn('203.0.113.7', owner, owner.password);
    expect(signedIn.status).toBe(200);
    expect((await call(server, 'GET', '/users/me', undefined, signedIn.body.token)).body.id).toBe(owner.user.id);
  });

  it('make the held addresses wait a delay that doubles with every further failure', async () => {
    const owner = await register(server, 'Warten');
    const failures = ['198.51.100.21', '198.51.100.21', '198.51.100.21', '198.51.100.21'];
    failures.push('198.51.100.22', '198.51.100.22', '198.51.100.22', '198.51.100.22');
    failures.push('198.51.100.23', '198.51.100.23');
    for (const address of failures) expect((await signIn(address, owner, 'falsch-geraten')).status).toBe(401);

    const waits: Array<string | null> = [];
    for (const address of ['198.51.100.23', '198.51.100.21']) {
      const held = await signIn(address, owner, 'falsch-geraten');
      expect(held.status).toBe(429);
      waits.push(held.retryAfter);
      await sleep(Number(held.retryAfter) * 1000 + 100);
      expect((await signIn(address, owner, 'falsch-geraten')).status).toBe(401);
    }
    const third = await signIn('198.51.100.22', owner, owner.password);
    waits.push(third.retryAfter);
    expect(waits).toEqual(['1', '2', '4']);
    expect(third.body).toEqual({
      error: 'Zu viele fehlgeschlagene Anmeldungen bei diesem Konto. Bitte warte 4 Sekunden.',
    });
    expect((await signIn('203.0.113.8', owner, owner.password)).status).toBe(200);
  });

  it('from one address on many accounts are refused there, on any account', async () => {
    const statuses: number[] = [];
    for (let i = 0; i < 6; i += 1)
      statuses.push((await signIn('198.51.100.30', uniqueAccount(), 'falsch-geraten')).status);
    expect(statuses).toEqual([401, 401, 401, 401, 401, 401]);

    const account = await register(server, 'Spruehen');
    const refused = await signIn('198.51.100.30', account, account.password);
    expect(refused.status).toBe(429);
    expect(refused.body).toEqual({
      error: 'Zu viele fehlgeschlagene Anmeldungen von deinem Netzwerk aus. Bitte warte 60 Minuten.',
    });
    expect(Number(refused.retryAfter)).toBeGreaterThan(3500);
    expect((await signIn('198.51.100.31', account, account.password)).status).toBe(200);
  });
});

describe('password-reset mails', () => {
  it('stop for addresses that keep asking while a fresh address still gets one, with the same answer', async () => {
    const owner = await register(server, 'Postfach');
    const neutral = await forgot('198.51.100.50', uniqueAccount().email);
    expect(neutral).toMatchObject({ status: 200 });

    const answers: Answer[] = [];
    for (const address of ['198.51.100.40', '198.51.100.40', '198.51.100.40', '198.51.100.40']) {
      answers.push(await forgot(address, owner.email));
    }
    answers.push(await forgot('198.51.100.41', owner.email), await forgot('198.51.100.41', owner.email));
    for (const answer of answers) expect(answer.body).toEqual(neutral.body);
    expect(answers.map((answer) => answer.status)).toEqual([200, 200, 200, 200, 200, 200]);
    // The first three from .40 and the first from .41: nothing after the third for addresses that asked before.
    expect(await outboxMailsReaching(server, owner.email, 4)).toHaveLength(4);

    const limited = await forgot('198.51.100.40', owner.email);
    expect(limited.status).toBe(429);
    expect(limited.body).toEqual({
      error: 'Zu viele Anfragen zum Zurücksetzen des Passworts von deinem Netzwerk aus. Bitte warte 60 Minuten.',
    });

    const fromOwner = await forgot('203.0.113.9', owner.email);
    expect(fromOwner.body).toEqual(neutral.body);
    const mails = await outboxMailsReaching(server, owner.email, 5);
    expect(mails).toHaveLength(5);
    // Mails leave one after another: once a mail asked for afterwards is out, none is left behind it.
    const later = await register(server, 'Danach');
    expect((await forgot('203.0.113.10', later.email)).status).toBe(200);
    expect(await outboxMailsReaching(server, later.email, 1)).toHaveLength(1);
    expect(outboxMailsTo(server, owner.email)).toHaveLength(5);

    // The owner's link is the newest and works.
    const token = linkToken(mails[4]!, server.origin, '/reset-password');
    expect((await from('203.0.113.9', '/auth/reset-password', { token, password: 'wieder-drin-1' })).status).toBe(200);
    expect((await signIn('203.0.113.9', owner, 'wieder-drin-1')).status).toBe(200);
  });
});
