import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { queryRows, runSql } from './gatewayClient';
import {
  call,
  freePort,
  launchServer,
  newCommunity,
  register,
  uniqueAccount,
  type Account,
  type ServerProcess,
  type TestServer,
} from './testServer';

const lookAlike = 'Dieser Name ist einem vorhandenen Namen zum Verwechseln ähnlich. Bitte wähle einen anderen.';
const taken = 'Dieser Benutzername ist bereits vergeben.';

/** Latin letters swapped for the Cyrillic ones that look the same. */
const cyrillic = (name: string) => name.replace(/o/g, '\u043e').replace(/e/g, '\u0435').replace(/a/g, '\u0430');

let port: number;
let dataDir: string;
let running: ServerProcess;
let server: TestServer;

async function start(): Promise<void> {
  running = await launchServer(port, dataDir);
}

async function restart(): Promise<void> {
  running.process.kill('SIGTERM');
  await running.exited;
  await start();
}

const signUp = (username: string) => call(server, 'POST', '/auth/register', { ...uniqueAccount(), username });

/** A user name of letters only that no other test uses: digits would look like letters themselves. */
function freshName(prefix: string): string {
  const { username } = uniqueAccount();
  const letters = [...username].map((ch) => (/[0-9]/.test(ch) ? 'xyzkqwvjfh'[Number(ch)]! : ch)).join('');
  return `${prefix}${letters.slice(4)}`;
}

async function rename(account: Account, username: string) {
  return call(server, 'PATCH', '/users/me', { username }, account.token);
}

const nickname = (account: Account, serverId: string, nick: string) =>
  call(server, 'PATCH', `/servers/${serverId}/members/me/nickname`, { nickname: nick }, account.token);

beforeAll(async () => {
  port = await freePort();
  dataDir = mkdtempSync(path.join(tmpdir(), 'kestrun-lookalike-'));
  await start();
  server = {
    origin: `http://127.0.0.1:${port}`,
    dataDir,
    process: running.process,
    output: () => running.output(),
    stop: () => Promise.resolve(0),
  };
});

afterAll(async () => {
  if (running && running.process.exitCode === null) {
    running.process.kill('SIGTERM');
    await running.exited;
  }
  rmSync(dataDir, { recursive: true, force: true });
});

describe('registration', () => {
  it.each([
    ['Cyrillic letters', (name: string) => `owner${name}`, (name: string) => cyrillic(`owner${name}`)],
    ['"rn" for "m"', (name: string) => `mod${name}`, (name: string) => `rnod${name}`],
    ['"0" for "O"', (name: string) => `Oscar${name}`, (name: string) => `0scar${name}`],
    ['"0" for a small "o"', (name: string) => `oscar${name}`, (name: string) => `0scar${name}`],
    ['"1" for "l"', (name: string) => `lars${name}`, (name: string) => `1ars${name}`],
  ])('refuses a name that imitates another with %s and keeps nothing of it', async (_how, original, imitation) => {
    const tag = freshName('');
    expect((await signUp(original(tag))).status).toBe(201);
    const account = { ...uniqueAccount(), username: imitation(tag) };
    const refused = await call(server, 'POST', '/auth/register', account);
    expect(refused.status).toBe(409);
    expect(refused.body).toEqual({ error: lookAlike });
    // The refused request took neither the address nor anything else: the same address signs up under a
    // name of its own.
    expect((await call(server, 'POST', '/auth/register', { ...account, username: `${imitation(tag)}x` })).status).toBe(
      201,
    );
  });

  it('keeps a name that differs only in case taken, as before, and lets distinct names through', async () => {
    const tag = freshName('anna');
    expect((await signUp(tag)).status).toBe(201);
    const sameName = await signUp(tag.toUpperCase());
    expect(sameName.status).toBe(409);
    expect(sameName.body).toEqual({ error: taken });
    for (const distinct of [`${tag}s`, tag.replace('anna', 'anne'), tag.replace('anna', 'änna')]) {
      expect((await signUp(distinct)).status, distinct).toBe(201);
    }
  });
});

describe('renaming', () => {
  it('refuses a look-alike of another user and keeps the old name', async () => {
    const [original, mover] = await Promise.all([register(server), register(server)]);
    const tag = freshName('owner');
    expect((await rename(original, tag)).status).toBe(200);
    const refused = await rename(mover, cyrillic(tag));
    expect(refused.status).toBe(409);
    expect(refused.body).toEqual({ error: lookAlike });
    expect((await call(server, 'GET', '/users/me', undefined, mover.token)).body.username).toBe(mover.username);
  });

  it('lets a user change the letters of its own name to look-alikes', async () => {
    const tag = freshName('ole');
    const account = await signUp(tag);
    const changed = await call(server, 'PATCH', '/users/me', { username: cyrillic(tag) }, account.body.token);
    expect(changed.status).toBe(200);
    expect(changed.body.username).toBe(cyrillic(tag));
  });

  it('refuses a name that imitates a nickname in a shared server, not one in a server apart', async () => {
    const [owner, member, outsider] = await Promise.all([register(server), register(server), register(server)]);
    const shared = await newCommunity(server, owner, 'Gemeinsam', [member]);
    const apart = await newCommunity(server, outsider, 'Abseits');
    const nick = freshName('Boss');
    expect((await nickname(owner, shared.serverId, nick)).status).toBe(200);
    const outsiderNick = freshName('Chef');
    expect((await nickname(outsider, apart.serverId, outsiderNick)).status).toBe(200);

    const refused = await rename(member, cyrillic(nick).replace('B', '\u0412'));
    expect(refused.status).toBe(409);
    expect(refused.body).toEqual({ error: lookAlike });
    expect((await rename(member, cyrillic(outsiderNick))).status).toBe(200);
  });
});

describe('nicknames', () => {
  it('are refused when they pose as the name or nickname of another member of the server', async () => {
    const [owner, member, moderator] = await Promise.all([register(server), register(server), register(server)]);
    const { serverId } = await newCommunity(server, owner, 'Verwechslung', [member, moderator]);
    const modNick = freshName('Mod');
    expect((await nickname(moderator, serverId, modNick)).status).toBe(200);

    for (const pose of [
      owner.username,
      owner.username.toUpperCase(),
      cyrillic(owner.username),
      modNick,
      `rn${modNick.slice(1)}`,
    ]) {
      const refused = await nickname(member, serverId, pose);
      expect(refused.status, pose).toBe(409);
      expect(refused.body).toEqual({ error: lookAlike });
    }
    const members = await call(server, 'GET', `/servers/${serverId}/members`, undefined, owner.token);
    const mine = (members.body as unknown as Array<{ id: string; nickname: string | null }>).find(
      (entry) => entry.id === member.user.id,
    );
    expect(mine?.nickname).toBeNull();
  });

  it('may look like the own name and like names outside the server', async () => {
    const [owner, member, elsewhere] = await Promise.all([register(server), register(server), register(server)]);
    const { serverId } = await newCommunity(server, owner, 'Eigenes', [member]);
    expect((await nickname(member, serverId, cyrillic(member.username))).status).toBe(200);
    expect((await nickname(member, serverId, cyrillic(elsewhere.username))).status).toBe(200);
    // A member gives up a nickname; another may take it then.
    expect((await nickname(member, serverId, '')).status).toBe(200);
    const freed = freshName('Frei');
    expect((await nickname(owner, serverId, freed)).status).toBe(200);
    expect((await nickname(owner, serverId, '')).status).toBe(200);
    expect((await nickname(member, serverId, freed)).status).toBe(200);
  });
});

describe('accounts from before', () => {
  it('both stay usable when they look alike, get their forms at start-up, and hold their names', async () => {
    const [first, second, member] = await Promise.all([register(server), register(server), register(server)]);
    const { serverId } = await newCommunity(server, first, 'Altbestand', [second, member]);
    // Rows as an older version left them: look-alike names and a nickname, none with a look-alike form.
    const tag = freshName('admin');
    const oldNick = freshName('Kapitan');
    runSql(
      server,
      `UPDATE users SET username = '${tag}', username_key = '${tag}', username_skeleton = NULL WHERE id = '${first.user.id}'`,
    );
    const imitation = cyrillic(tag);
    runSql(
      server,
      `UPDATE users SET username = '${imitation}', username_key = '${imitation}', username_skeleton = NULL ` +
        `WHERE id = '${second.user.id}'`,
    );
    runSql(
      server,
      `UPDATE members SET nickname = '${oldNick}', nickname_skeleton = NULL ` +
        `WHERE server_id = '${serverId}' AND user_id = '${first.user.id}'`,
    );
    await restart();

    const skeletons = queryRows(
      server,
      `SELECT username_skeleton FROM users WHERE id IN ('${first.user.id}', '${second.user.id}')`,
    );
    expect(skeletons).toHaveLength(2);
    expect(skeletons[0]).toBe(skeletons[1]);
    expect(skeletons[0]).not.toBe('');

    for (const [account, name] of [
      [first, tag],
      [second, imitation],
    ] as const) {
      const login = await call(server, 'POST', '/auth/login', { email: account.email, password: account.password });
      expect(login.status).toBe(200);
      expect(login.body.user?.username).toBe(name);
      const changed = await call(
        server,
        'PATCH',
        '/users/me',
        { bio: 'weiterhin da', username: name },
        login.body.token,
      );
      expect(changed.status, JSON.stringify(changed.body)).toBe(200);
    }

    // The forms filled at start-up count like new ones.
    expect((await signUp(tag.replace(/a/g, '\u0430'))).body).toEqual({ error: lookAlike });
    expect((await nickname(member, serverId, cyrillic(oldNick))).body).toEqual({ error: lookAlike });
  });
});
