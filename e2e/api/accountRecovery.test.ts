import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  call,
  linkToken,
  outboxCount,
  outboxMail,
  outboxMailsReaching,
  register,
  startServer,
  uniqueAccount,
  type TestServer,
} from './testServer';

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(async () => {
  await server.stop();
});

describe('password reset', () => {
  it('answers the same for known and unknown addresses and mails only the known one', async () => {
    const account = await register(server, 'Forgot');
    const before = outboxCount(server);
    const unknown = await call(server, 'POST', '/auth/forgot-password', { email: uniqueAccount().email });
    const known = await call(server, 'POST', '/auth/forgot-password', { email: account.email });
    expect(unknown.status).toBe(200);
    expect(known.status).toBe(200);
    expect(unknown.body).toEqual(known.body);

    const mail = await outboxMail(server, account.email);
    expect(mail).toContain('Subject: =?UTF-8?B?');
    expect(mail).toContain(`Hallo ${account.username},`);
    expect(linkToken(mail, server.origin, '/reset-password')).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(outboxCount(server)).toBe(before + 1);
  });

  it('sets the new password once, ends old sessions and refuses the used link', async () => {
    const account = await register(server, 'Reset');
    await call(server, 'POST', '/auth/forgot-password', { email: account.email });
    const token = linkToken(await outboxMail(server, account.email), server.origin, '/reset-password');

    const tooShort = await call(server, 'POST', '/auth/reset-password', { token, password: 'kurz' });
    expect(tooShort.status).toBe(400);
    expect(tooShort.body).toEqual({ error: 'Das Passwort muss mindestens 8 Zeichen lang sein.' });

    const reset = await call(server, 'POST', '/auth/reset-password', { token, password: 'ganz-neu-2026' });
    expect(reset.status).toBe(200);

    expect((await call(server, 'GET', '/users/me', undefined, account.token)).status).toBe(401);
    expect(
      (await call(server, 'POST', '/auth/login', { email: account.email, password: account.password })).status,
    ).toBe(401);
    expect(
      (await call(server, 'POST', '/auth/login', { email: account.email, password: 'ganz-neu-2026' })).status,
    ).toBe(200);

    const again = await call(server, 'POST', '/auth/reset-password', { token, password: 'noch-einmal-1' });
    expect(again.status).toBe(400);
    expect(again.body).toEqual({ error: 'Dieser Link wurde bereits verwendet.' });
  });

  it('takes only the newest link: an older mail no longer resets the password', async () => {
    const account = await register(server, 'Newest');
    await call(server, 'POST', '/auth/forgot-password', { email: account.email });
    await call(server, 'POST', '/auth/forgot-password', { email: account.email });
    const [older, newer] = (await outboxMailsReaching(server, account.email, 2)).map((mail) =>
      linkToken(mail, server.origin, '/reset-password'),
    );
    expect(older).not.toBe(newer);

    const stale = await call(server, 'POST', '/auth/reset-password', { token: older, password: 'vom-alten-link' });
    expect(stale.status).toBe(400);
    expect(stale.body).toEqual({ error: 'Dieser Link ist ungültig. Bitte fordere einen neuen an.' });
    expect(
      (await call(server, 'POST', '/auth/login', { email: account.email, password: account.password })).status,
    ).toBe(200);

    const fresh = await call(server, 'POST', '/auth/reset-password', { token: newer, password: 'vom-neuen-link' });
    expect(fresh.status).toBe(200);
    expect(
      (await call(server, 'POST', '/auth/login', { email: account.email, password: 'vom-neuen-link' })).status,
    ).toBe(200);
  });

  it.each([
    [
      'an unknown token',
      { token: 'unbekannt', password: 'neues-passwort' },
      'Dieser Link ist ungültig. Bitte fordere einen neuen an.',
    ],
    ['a missing token', { password: 'neues-passwort' }, 'Das Feld "token" fehlt.'],
  ])('refuses %s', async (_case, body, error) => {
    const answer = await call(server, 'POST', '/auth/reset-password', body);
    expect(answer.status).toBe(400);
    expect(answer.body).toEqual({ error });
  });

  it('refuses a malformed address on the forgotten-password request', async () => {
    const answer = await call(server, 'POST', '/auth/forgot-password', { email: 'kein-at-zeichen' });
    expect(answer.status).toBe(400);
    expect(answer.body).toEqual({ error: 'Bitte gib eine gültige E-Mail-Adresse ein.' });
  });
});

describe('e-mail change', () => {
  it('moves the account to the new address only after the link is confirmed', async () => {
    const account = await register(server, 'Move');
    const newEmail = uniqueAccount('moved').email;
    const request = await call(
      server,
      'POST',
      '/users/me/change-email',
      { newEmail, password: account.password },
      account.token,
    );
    expect(request.status).toBe(200);
    expect(request.body).toEqual({ message: `Bestätigungslink wurde an ${newEmail} gesendet` });
    expect((await call(server, 'GET', '/users/me', undefined, account.token)).body.email).toBe(account.email);

    const token = linkToken(await outboxMail(server, newEmail), server.origin, '/confirm-email');
    const confirm = await call(server, 'POST', '/auth/confirm-email', { token });
    expect(confirm.status).toBe(200);

    expect((await call(server, 'GET', '/users/me', undefined, account.token)).body.email).toBe(newEmail);
    expect((await call(server, 'POST', '/auth/login', { email: newEmail, password: account.password })).status).toBe(
      200,
    );
    expect(
      (await call(server, 'POST', '/auth/login', { email: account.email, password: account.password })).status,
    ).toBe(401);

    const again = await call(server, 'POST', '/auth/confirm-email', { token });
    expect(again.status).toBe(400);
    expect(again.body).toEqual({ error: 'Dieser Link wurde bereits verwendet.' });
  });

  it('refuses a wrong password, a taken address, the own address and a missing session', async () => {
    const account = await register(server, 'NoMove');
    const other = await register(server, 'Other');
    const cases: Array<[unknown, string | undefined, number, string]> = [
      [
        { newEmail: uniqueAccount().email, password: 'falsches-passwort' },
        account.token,
        403,
        'Das Passwort ist falsch.',
      ],
      [
        { newEmail: other.email, password: account.password },
        account.token,
        409,
        'Diese E-Mail-Adresse wird bereits verwendet.',
      ],
      [
        { newEmail: account.email, password: account.password },
        account.token,
        400,
        'Das ist bereits deine E-Mail-Adresse.',
      ],
      [
        { newEmail: 'kaputt', password: account.password },
        account.token,
        400,
        'Bitte gib eine gültige E-Mail-Adresse ein.',
      ],
      [
        { newEmail: uniqueAccount().email, password: account.password },
        undefined,
        401,
        'Nicht angemeldet. Bitte melde dich erneut an.',
      ],
    ];
    for (const [body, token, status, error] of cases) {
      const answer = await call(server, 'POST', '/users/me/change-email', body, token);
      expect({ status: answer.status, body: answer.body }).toEqual({ status, body: { error } });
    }
  });

  it('takes only the newest link, and a password reset cancels a pending change', async () => {
    const account = await register(server, 'Twice');
    const first = uniqueAccount('first').email;
    const second = uniqueAccount('second').email;
    const third = uniqueAccount('third').email;
    const change = (newEmail: string) =>
      call(server, 'POST', '/users/me/change-email', { newEmail, password: account.password }, account.token);
    await change(first);
    await change(second);
    const older = linkToken(await outboxMail(server, first), server.origin, '/confirm-email');
    const newer = linkToken(await outboxMail(server, second), server.origin, '/confirm-email');

    const stale = await call(server, 'POST', '/auth/confirm-email', { token: older });
    expect(stale.status).toBe(400);
    expect(stale.body).toEqual({ error: 'Dieser Link ist ungültig. Bitte fordere einen neuen an.' });
    expect((await call(server, 'GET', '/users/me', undefined, account.token)).body.email).toBe(account.email);
    expect((await call(server, 'POST', '/auth/confirm-email', { token: newer })).status).toBe(200);
    expect((await call(server, 'GET', '/users/me', undefined, account.token)).body.email).toBe(second);

    await change(third);
    const pending = linkToken(await outboxMail(server, third), server.origin, '/confirm-email');
    await call(server, 'POST', '/auth/forgot-password', { email: second });
    const reset = linkToken(await outboxMail(server, second), server.origin, '/reset-password');
    expect(
      (await call(server, 'POST', '/auth/reset-password', { token: reset, password: 'neu-gesetzt-1' })).status,
    ).toBe(200);
    const cancelled = await call(server, 'POST', '/auth/confirm-email', { token: pending });
    expect(cancelled.status).toBe(400);
    expect(cancelled.body).toEqual({ error: 'Dieser Link ist ungültig. Bitte fordere einen neuen an.' });
    const signedIn = await call(server, 'POST', '/auth/login', { email: second, password: 'neu-gesetzt-1' });
    expect(signedIn.status).toBe(200);
  });

  it('refuses the link when the address was taken in the meantime', async () => {
    const account = await register(server, 'Late');
    const newEmail = uniqueAccount('late').email;
    await call(server, 'POST', '/users/me/change-email', { newEmail, password: account.password }, account.token);
    const token = linkToken(await outboxMail(server, newEmail), server.origin, '/confirm-email');
    expect((await call(server, 'POST', '/auth/register', { ...uniqueAccount(), email: newEmail })).status).toBe(201);

    const confirm = await call(server, 'POST', '/auth/confirm-email', { token });
    expect(confirm.status).toBe(409);
    expect(confirm.body).toEqual({ error: 'Diese E-Mail-Adresse wird inzwischen von einem anderen Konto verwendet.' });
    expect((await call(server, 'GET', '/users/me', undefined, account.token)).body.email).toBe(account.email);
  });
});
