import { readdirSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { grantRole, queryRows } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

const MANAGE_CHANNELS = 32;
const MANAGE_MESSAGES = 4;

const texts = {
  signedOut: 'Nicht angemeldet. Bitte melde dich erneut an.',
  noServer: 'Server nicht gefunden.',
  noRight: 'Dafür fehlt dir die Berechtigung.',
  badEmojiName:
    'Der Emoji-Name muss 2 bis 32 Zeichen lang sein und darf nur Buchstaben (a-z, A-Z), Ziffern und ' +
    'Unterstriche enthalten.',
  badStickerName: 'Der Sticker-Name darf keine Steuerzeichen und keines der Zeichen : [ ] enthalten.',
};

type Kind = 'emojis' | 'stickers';

/** What differs between the two kinds: their table, limits, refusals and one name each rule refuses. */
const kinds = {
  emojis: {
    table: 'server_emojis',
    action: 'emoji',
    idField: 'emojiId',
    maxCount: 50,
    maxBytes: 256 * 1024,
    goodName: 'party_parrot',
    badName: 'party-parrot!',
    badNameError: texts.badEmojiName,
    missingName: 'Bitte gib einen Namen für das Emoji ein.',
    tooLarge: 'Das Emoji ist zu groß: höchstens 256 KB sind möglich.',
    wrongType: 'Bitte wähle für das Emoji ein Bild (PNG, JPEG, GIF oder WebP).',
    taken: 'Auf diesem Server gibt es schon ein Emoji mit diesem Namen.',
    full: 'Dieser Server hat schon 50 Emojis. Lösche eines, bevor du ein neues hochlädst.',
    notFound: 'Dieses Emoji gibt es nicht.',
    jpegAccepted: true,
  },
  stickers: {
    table: 'server_stickers',
    action: 'sticker',
    idField: 'stickerId',
    maxCount: 30,
    maxBytes: 500 * 1024,
    goodName: 'Fröhliche Katze',
    badName: 'Katze [1]',
    badNameError: texts.badStickerName,
    missingName: 'Bitte gib einen Namen für den Sticker ein.',
    tooLarge: 'Der Sticker ist zu groß: höchstens 500 KB sind möglich.',
    wrongType: 'Bitte wähle für den Sticker ein Bild (PNG, GIF oder WebP).',
    taken: 'Auf diesem Server gibt es schon einen Sticker mit diesem Namen.',
    full: 'Dieser Server hat schon 30 Sticker. Lösche einen, bevor du einen neuen hochlädst.',
    notFound: 'Diesen Sticker gibt es nicht.',
    jpegAccepted: false,
  },
} as const;

const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);
let variant = 0;
/** A picture of the given format whose bytes no other upload of this run has, padded to `size` bytes. */
function picture(format: 'png' | 'gif' | 'webp' | 'jpeg' = 'png', size = 0): Buffer {
  variant += 1;
  const heads = {
    png,
    gif: Buffer.from('GIF89a\x01\x00\x01\x00\x80\x00\x00', 'latin1'),
    webp: Buffer.concat([Buffer.from('RIFF\x24\x00\x00\x00WEBPVP8 ', 'latin1'), Buffer.alloc(8)]),
    jpeg: Buffer.from('\xff\xd8\xff\xe0\x00\x10JFIF\x00', 'latin1'),
  };
  const body = Buffer.concat([heads[format], Buffer.from(`#${variant}#${Date.now()}`)]);
  return size > body.length ? Buffer.concat([body, Buffer.alloc(size - body.length, 7)]) : body;
}

let server: TestServer;
// Every server of these tests has the owner; `manager`, whose role grants MANAGE_CHANNELS; `moderator`, whose
// role grants only MANAGE_MESSAGES; and `plain`, with the everyone role. `stranger` is no member.
let owner: Account, manager: Account, moderator: Account, plain: Account, stranger: Account;

type Who = 'owner' | 'manager' | 'moderator' | 'plain' | 'stranger' | 'signedOut';
const tokenOf = (who: Who) => ({ owner, manager, moderator, plain, stranger, signedOut: undefined })[who]?.token;

async function newServer(name = 'Bilder'): Promise<string> {
  const created = await call(server, 'POST', '/servers', { name }, owner.token);
  const id = created.body.id as string;
  const invite = created.body.invite_code as string;
  for (const who of [manager, moderator]) await call(server, 'POST', `/servers/join/${invite}`, undefined, who.token);
  grantRole(server, id, manager.user.id, MANAGE_CHANNELS);
  grantRole(server, id, moderator.user.id, MANAGE_MESSAGES);
  // The last join renews the server's rights snapshot.
  await call(server, 'POST', `/servers/join/${invite}`, undefined, plain.token);
  return id;
}

interface Answer {
  status: number;
  body: Record<string, unknown>;
}

async function upload(
  serverId: string,
  kind: Kind,
  name: string | null,
  bytes: Buffer,
  who: Who = 'owner',
): Promise<Answer> {
  const form = new FormData();
  form.append('file', new Blob([new Uint8Array(bytes)], { type: 'image/png' }), 'bild.png');
  const token = tokenOf(who);
  const query = name === null ? '' : `?name=${encodeURIComponent(name)}`;
  const response = await fetch(`${server.origin}/api/servers/${serverId}/${kind}${query}`, {
    method: 'POST',
    headers: token ? { Authorization: `Bearer ${token}` } : {},
    body: form,
  });
  return { status: response.status, body: (await response.json()) as Record<string, unknown> };
}

async function list(serverId: string, kind: Kind, who: Who = 'plain'): Promise<Answer> {
  const answer = await call(server, 'GET', `/servers/${serverId}/${kind}`, undefined, tokenOf(who));
  return { status: answer.status, body: answer.body };
}

const rows = (statement: string) => queryRows(server, statement);
const count = (table: string, where: string) => Number(rows(`SELECT COUNT(*) FROM ${table} WHERE ${where}`)[0]);
const storedFiles = () => readdirSync(path.join(server.dataDir, 'uploads')).sort();
const served = async (url: string) => (await fetch(`${server.origin}/api${url}`)).status;

beforeAll(async () => {
  server = await startServer();
  [owner, manager, moderator, plain, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Manager'),
    register(server, 'Moderator'),
    register(server, 'Plain'),
    register(server, 'Stranger'),
  ]);
});

afterAll(async () => server?.stop());

describe.each(['emojis', 'stickers'] as const)('server %s', (kind) => {
  const rules = kinds[kind];

  interface RefusalCase {
    what: string;
    who?: Who;
    name?: string | null;
    bytes?: () => Buffer;
    status: number;
    error: string;
  }
  const refusals: RefusalCase[] = [
    { what: 'not a picture', bytes: () => Buffer.from('<svg onload="x"></svg>'), status: 400, error: rules.wrongType },
    { what: 'an empty file', bytes: () => Buffer.alloc(0), status: 400, error: 'Die Datei ist leer.' },
    { what: 'one byte too large', bytes: () => picture('png', rules.maxBytes + 1), status: 400, error: rules.tooLarge },
    { what: 'a taken name', name: 'vorhanden', status: 409, error: rules.taken },
    { what: 'a bad name', name: rules.badName, status: 400, error: rules.badNameError },
    { what: 'a blank name', name: '   ', status: 400, error: rules.missingName },
    { what: 'no name at all', name: null, status: 400, error: rules.missingName },
    { what: 'a member without the right', who: 'plain', status: 403, error: texts.noRight },
    { what: 'a member with another right', who: 'moderator', status: 403, error: texts.noRight },
    { what: 'a stranger', who: 'stranger', status: 404, error: texts.noServer },
    { what: 'a signed-out caller', who: 'signedOut', status: 401, error: texts.signedOut },
    ...(rules.jpegAccepted
      ? []
      : [{ what: 'a JPEG', bytes: () => picture('jpeg'), status: 400, error: rules.wrongType }]),
  ];

  it.each(refusals)('refuses $what and keeps nothing', async ({ who, name, bytes, status, error }) => {
    const serverId = await newServer();
    const existing = await upload(serverId, kind, 'vorhanden', picture());
    expect(existing.status).toBe(201);
    const filesBefore = storedFiles();
    const answer = await upload(serverId, kind, name === undefined ? rules.goodName : name, (bytes ?? picture)(), who);
    expect({ status: answer.status, body: answer.body }).toEqual({ status, body: { error } });
    expect(count(rules.table, `server_id = '${serverId}'`)).toBe(1);
    expect(storedFiles()).toEqual(filesBefore);
    expect(count('audit_log', `server_id = '${serverId}' AND action = '${rules.action}_created'`)).toBe(1);
  });

  it('takes the formats it allows, animated ones too, up to the exact size limit', async () => {
    const serverId = await newServer();
    const formats = ['png', 'gif', 'webp', ...(rules.jpegAccepted ? ['jpeg' as const] : [])] as const;
    for (const [index, format] of formats.entries()) {
      const answer = await upload(serverId, kind, `bild_${index}`, picture(format));
      expect({ format, status: answer.status }).toEqual({ format, status: 201 });
    }
    const largest = await upload(serverId, kind, 'am_limit', picture('gif', rules.maxBytes), 'manager');
    expect(largest.status).toBe(201);
    expect(await served(largest.body.url as string)).toBe(200);
  });

  it('lists the pieces in upload order for members only, with id, name and url', async () => {
    const serverId = await newServer();
    const bytes = picture();
    const first = await upload(serverId, kind, rules.goodName, bytes);
    const second = await upload(serverId, kind, '  zweites_bild  ', picture('gif'), 'manager');
    expect(first.status).toBe(201);
    expect(Object.keys(first.body).sort()).toEqual(['id', 'name', 'url']);
    expect(first.body.name).toBe(rules.goodName);
    expect(second.body.name).toBe('zweites_bild');
    const stored = await fetch(`${server.origin}/api${first.body.url as string}`);
    expect(Buffer.from(await stored.arrayBuffer())).toEqual(bytes);

    for (const who of ['plain', 'moderator', 'owner'] as const) {
      expect(await list(serverId, kind, who)).toEqual({ status: 200, body: [first.body, second.body] });
    }
    expect(await list(serverId, kind, 'stranger')).toEqual({ status: 404, body: { error: texts.noServer } });
    expect(await list(serverId, kind, 'signedOut')).toEqual({ status: 401, body: { error: texts.signedOut } });
    // Another server has a list of its own, and the same name is free there.
    const otherId = await newServer('Andere');
    expect(await list(otherId, kind)).toEqual({ status: 200, body: [] });
    expect((await upload(otherId, kind, rules.goodName, picture())).status).toBe(201);

    const [entry] = rows(
      `SELECT actor_id, details FROM audit_log WHERE server_id = '${serverId}' AND action = '${rules.action}_created' ` +
        `AND actor_id = '${manager.user.id}'`,
    );
    expect(JSON.parse(entry!.split('|')[1]!)).toEqual({ [rules.idField]: second.body.id, name: 'zweites_bild' });
  });

  it(`refuses more than ${rules.maxCount} per server until one is deleted`, async () => {
    const serverId = await newServer();
    const shared = picture();
    for (let i = 0; i < rules.maxCount; i += 1) {
      expect((await upload(serverId, kind, `bild_${i}`, shared)).status).toBe(201);
    }
    expect(await upload(serverId, kind, 'eins_zu_viel', picture())).toEqual({
      status: 400,
      body: { error: rules.full },
    });
    const pieces = (await list(serverId, kind)).body as unknown as Array<{ id: string }>;
    expect(pieces).toHaveLength(rules.maxCount);
    await call(server, 'DELETE', `/servers/${serverId}/${kind}/${pieces[0]!.id}`, undefined, owner.token);
    expect((await upload(serverId, kind, 'eins_zu_viel', picture())).status).toBe(201);
  });

  it('deletes with the right only, and releases the picture once nothing names it', async () => {
    const serverId = await newServer();
    const otherId = await newServer('Andere');
    const bytes = picture();
    const piece = await upload(serverId, kind, 'geteilt', bytes);
    // The same bytes elsewhere are stored once and named twice.
    const twin = await upload(otherId, kind, 'geteilt', bytes);
    const url = piece.body.url as string;
    expect(twin.body.url).toBe(url);
    const remove = (onServer: string, id: unknown, who: Who) =>
      call(server, 'DELETE', `/servers/${onServer}/${kind}/${id as string}`, undefined, tokenOf(who));

    const refused: Array<[string, Who, number, string]> = [
      [serverId, 'plain', 403, texts.noRight],
      [serverId, 'moderator', 403, texts.noRight],
      [serverId, 'stranger', 404, texts.noServer],
      [serverId, 'signedOut', 401, texts.signedOut],
      // The other server's piece is not this server's to delete.
      [serverId, 'owner', 404, rules.notFound],
    ];
    for (const [onServer, who, status, error] of refused) {
      const id = who === 'owner' ? twin.body.id : piece.body.id;
      const answer = await remove(onServer, id, who);
      expect({ who, status: answer.status, body: answer.body }).toEqual({ who, status, body: { error } });
    }
    expect(count(rules.table, `id IN ('${piece.body.id as string}', '${twin.body.id as string}')`)).toBe(2);

    expect((await remove(serverId, piece.body.id, 'manager')).status).toBe(200);
    expect(await list(serverId, kind)).toEqual({ status: 200, body: [] });
    expect(await served(url)).toBe(200);
    expect(await remove(serverId, piece.body.id, 'manager')).toMatchObject({
      status: 404,
      body: { error: rules.notFound },
    });
    expect((await remove(otherId, twin.body.id, 'owner')).status).toBe(200);
    expect(await served(url)).toBe(404);

    const [entry] = rows(
      `SELECT actor_id, details FROM audit_log WHERE server_id = '${serverId}' AND action = '${rules.action}_deleted'`,
    );
    const [actorId, details] = entry!.split('|');
    expect(actorId).toBe(manager.user.id);
    expect(JSON.parse(details!)).toEqual({ [rules.idField]: piece.body.id, name: 'geteilt' });
  });
});

describe('available stickers', () => {
  it("answers the stickers of all the user's servers with each server's name", async () => {
    const first = await newServer('Erster');
    const second = await newServer('Zweiter');
    const foreign = (await call(server, 'POST', '/servers', { name: 'Fremd' }, stranger.token)).body.id as string;
    const a = await upload(first, 'stickers', 'Katze', picture());
    const b = await upload(second, 'stickers', 'Hund', picture('gif'));
    const c = await upload(first, 'stickers', 'Maus', picture('webp'));
    await upload(first, 'emojis', 'kein_sticker', picture());
    expect((await upload(foreign, 'stickers', 'Fremd', picture(), 'stranger')).status).toBe(201);

    const available = async (token: string) =>
      (await call(server, 'GET', '/stickers/available', undefined, token)).body as unknown as Array<
        Record<string, unknown>
      >;
    const expected = [
      { ...a.body, server_name: 'Erster' },
      { ...c.body, server_name: 'Erster' },
      { ...b.body, server_name: 'Zweiter' },
    ];
    // Earlier tests left stickers on other servers of this user; these come grouped in the order of joining.
    const ids = new Set([a.body.id, b.body.id, c.body.id]);
    const ours = (stickers: Array<Record<string, unknown>>) => stickers.filter((sticker) => ids.has(sticker.id));
    const plainsList = await available(plain.token);
    expect(ours(plainsList)).toEqual(expected);
    expect(plainsList.map((sticker) => sticker.server_name)).not.toContain('Fremd');
    expect(plainsList.map((sticker) => sticker.name)).not.toContain('kein_sticker');

    await call(server, 'POST', `/servers/${second}/leave`, undefined, plain.token);
    expect(ours(await available(plain.token))).toEqual(expected.slice(0, 2));
    expect((await available(stranger.token)).map((sticker) => [sticker.name, sticker.server_name])).toEqual([
      ['Fremd', 'Fremd'],
    ]);
    const loner = await register(server, 'Loner');
    expect(await available(loner.token)).toEqual([]);
    expect((await call(server, 'GET', '/stickers/available')).status).toBe(401);
  });
});

describe('deleting a server', () => {
  it('releases its emoji and sticker pictures unless another server names them', async () => {
    const serverId = await newServer('Weg');
    const keptId = await newServer('Bleibt');
    const own = await upload(serverId, 'emojis', 'nur_hier', picture());
    const sticker = await upload(serverId, 'stickers', 'Nur hier', picture('gif'));
    const sharedBytes = picture('webp');
    const shared = await upload(serverId, 'emojis', 'geteilt', sharedBytes);
    await upload(keptId, 'stickers', 'Geteilt', sharedBytes);

    expect((await call(server, 'DELETE', `/servers/${serverId}`, undefined, owner.token)).status).toBe(200);
    expect(count('server_emojis', `server_id = '${serverId}'`)).toBe(0);
    expect(count('server_stickers', `server_id = '${serverId}'`)).toBe(0);
    expect(await served(own.body.url as string)).toBe(404);
    expect(await served(sticker.body.url as string)).toBe(404);
    expect(await served(shared.body.url as string)).toBe(200);
  });
});
