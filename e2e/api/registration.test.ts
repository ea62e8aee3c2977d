import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { call, register, startServer, uniqueAccount, type TestServer } from './testServer';

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(async () => {
  await server.stop();
});

const userFields = [
  'id',
  'username',
  'email',
  'avatar',
  'banner',
  'accent_color',
  'status',
  'custom_status',
  'custom_status_emoji',
  'bio',
  'pronouns',
  'activity',
  'activity_type',
  'created_at',
  'active_frame',
  'active_banner_effect',
  'active_profile_theme',
  'active_name_effect',
  'active_list_effect',
  'active_speaking_ring',
  'active_frame_class',
  'active_name_class',
  'active_list_class',
  'active_speaking_ring_class',
];

describe('POST /auth/register', () => {
  it('creates a usable account and signs it in', async () => {
    const account = uniqueAccount('Reg');
    const answer = await call(server, 'POST', '/auth/register', {
      ...account,
      email: ` ${account.email.toUpperCase()} `,
    });
    expect(answer.status).toBe(201);
    expect(answer.body.token).toMatch(/^[A-Za-z0-9_-]{43}$/);
    const user = answer.body.user!;
    expect(Object.keys(user).sort()).toEqual([...userFields].sort());
    expect(user).toMatchObject({
      username: account.username,
      email: account.email,
      status: 'online',
      bio: '',
      avatar: null,
    });
    expect(user.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(Date.parse(user.created_at)).not.toBeNaN();

    const me = await call(server, 'GET', '/users/me', undefined, answer.body.token);
    expect(me.status).toBe(200);
    expect(me.body).toEqual(user);
  });

  type Account = ReturnType<typeof uniqueAccount>;
  it.each([
    ['missing user name', (a: Account) => ({ email: a.email, password: a.password }), 'Das Feld "username" fehlt.'],
    ['missing address', (a: Account) => ({ username: a.username, password: a.password }), 'Das Feld "email" fehlt.'],
    ['missing password', (a: Account) => ({ username: a.username, email: a.email }), 'Das Feld "password" fehlt.'],
    ['number as name', (a: Account) => ({ ...a, username: 42 }), 'Das Feld "username" muss ein Text sein.'],
    [
      'address without @',
      (a: Account) => ({ ...a, email: a.email.replace('@', '.') }),
      'Bitte gib eine gültige E-Mail-Adresse ein.',
    ],
    [
      'address without domain dot',
      (a: Account) => ({ ...a, email: a.email.replace('example.org', 'localhost') }),
      'Bitte gib eine gültige E-Mail-Adresse ein.',
    ],
    [
      'address with space',
      (a: Account) => ({ ...a, email: `a ${a.email}` }),
      'Bitte gib eine gültige E-Mail-Adresse ein.',
    ],
    [
      'short password',
      (a: Account) => ({ ...a, password: 'kurz123' }),
      'Das Passwort muss mindestens 8 Zeichen lang sein.',
    ],
    ['one-letter name', (a: Account) => ({ ...a, username: 'x' }), 'Der Benutzername muss 2 bis 32 Zeichen lang sein.'],
    [
      'name too long',
      (a: Account) => ({ ...a, username: 'n'.repeat(33) }),
      'Der Benutzername muss 2 bis 32 Zeichen lang sein.',
    ],
    [
      'name with a space',
      (a: Account) => ({ ...a, username: `zwei ${a.username}` }),
      'Der Benutzername darf keine Leerzeichen oder Steuerzeichen enthalten.',
    ],
  ])('refuses %s and stores nothing', async (_case, bodyFor, error) => {
    const account = uniqueAccount('refused');
    const answer = await call(server, 'POST', '/auth/register', bodyFor(account));
    expect(answer.status).toBe(400);
    expect(answer.body).toEqual({ error });
    // Neither the name nor the address was taken by the refused request.
    expect((await call(server, 'POST', '/auth/register', account)).status).toBe(201);
  });

  it('refuses a taken name, whatever its case, and a taken address', async () => {
    const first = await register(server, 'Taken');
    const sameName = await call(server, 'POST', '/auth/register', {
      ...uniqueAccount(),
      username: first.username.toUpperCase(),
    });
    expect(sameName.status).toBe(409);
    expect(sameName.body).toEqual({ error: 'Dieser Benutzername ist bereits vergeben.' });
    const sameAddress = await call(server, 'POST', '/auth/register', { ...uniqueAccount(), email: first.email });
    expect(sameAddress.status).toBe(409);
    expect(sameAddress.body).toEqual({ error: 'Diese E-Mail-Adresse wird bereits verwendet.' });
  });

  it('lets exactly one of many concurrent registrations of one name win', async () => {
    const name = uniqueAccount('race').username;
    const answers = await Promise.all(
      Array.from({ length: 8 }, (_, i) =>
        call(server, 'POST', '/auth/register', {
          username: name,
          email: `${name}.${i}@example.org`,
          password: 'gleichzeitig-1',
        }),
      ),
    );
    const statuses = answers.map((answer) => answer.status).sort();
    expect(statuses).toEqual([201, 409, 409, 409, 409, 409, 409, 409]);
    for (const answer of answers.filter((a) => a.status === 409)) {
      expect(answer.body.error).toBe('Dieser Benutzername ist bereits vergeben.');
    }
  });
});

describe('POST /auth/login', () => {
  it('signs in with the address in any case and gives a new token', async () => {
    const account = await register(server, 'Login');
    const answer = await call(server, 'POST', '/auth/login', {
      email: account.email.toUpperCase(),
      password: account.password,
    });
    expect(answer.status).toBe(200);
    expect(answer.body.token).not.toBe(account.token);
    expect(answer.body.user).toEqual(account.user);
  });

  it('answers a wrong password and an unknown address alike', async () => {
    const account = await register(server, 'Wrong');
    const wrongPassword = await call(server, 'POST', '/auth/login', {
      email: account.email,
      password: 'falsch-falsch',
    });
    const unknown = await call(server, 'POST', '/auth/login', {
      email: `nie-${account.email}`,
      password: 'falsch-falsch',
    });
    for (const answer of [wrongPassword, unknown]) {
      expect(answer.status).toBe(401);
      expect(answer.body).toEqual({ error: 'E-Mail oder Passwort ist falsch.' });
    }
  });

  it('slows down guessing on one account', async () => {
    const account = await register(server, 'Limit');
    const statuses: number[] = [];
    for (let i = 0; i < 12; i += 1) {
      statuses.push(
        (await call(server, 'POST', '/auth/login', { email: account.email, password: `rate-${i}-falsch` })).status,
      );
    }
    expect(statuses.slice(0, 10).every((status) => status === 401)).toBe(true);
    expect(statuses.slice(10)).toEqual([429, 429]);
    const limited = await call(server, 'POST', '/auth/login', { email: account.email, password: account.password });
    expect(limited.body).toEqual({
      error: 'Zu viele fehlgeschlagene Anmeldungen bei diesem Konto. Bitte warte 1 Sekunde.',
    });
    expect(limited.headers.get('Retry-After')).toBe('1');
  });
});

describe('GET /users/me', () => {
  it.each([
    ['no header', undefined],
    ['an unknown token', 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'],
  ])('refuses %s', async (_case, token) => {
    const answer = await call(server, 'GET', '/users/me', undefined, token);
    expect(answer.status).toBe(401);
    expect(answer.body).toEqual({ error: 'Nicht angemeldet. Bitte melde dich erneut an.' });
  });
});
