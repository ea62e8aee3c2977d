import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { GatewayClient } from './gatewayClient';
import { grantRole, hideFromEveryone, OpenClients } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

interface Channel {
  id: string;
  name: string;
  type: string;
}
interface Attachment {
  url: string;
  filename: string;
  mimetype: string;
  size: number;
}
interface Message {
  id: string;
  channel_id: string;
  username: string;
  content: string;
  pinned: boolean;
}
interface SearchResult {
  id: string;
  channel_id: string;
  channel_name: string;
  username: string;
  avatar: string | null;
  role_color?: string | null;
  content: string;
  created_at: string;
  attachments: Attachment[];
}

const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);
const pdf = Buffer.from('%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n');
const roleColor = '#3b82f6';

let server: TestServer;
// `owner` holds a coloured role and sees every channel; `member` holds only the everyone role and does not
// see `secret`; `stranger` belongs to no server.
let owner: Account, member: Account, stranger: Account;
let serverId: string;
let general: Channel, quiet: Channel, secret: Channel;
const open = new OpenClients();
const sent: Record<string, Message> = {};

async function follow(client: GatewayClient, channel: Channel): Promise<void> {
  client.send({ type: 'join_channel', channelId: channel.id });
  await client.next('message_history');
}

async function post(client: GatewayClient, content: string, attachment: Attachment | null = null): Promise<Message> {
  client.send({ type: 'send_message', content, replyTo: null, attachment });
  const frame = await client.next('new_message', (f) => (f.message as Message).content === content);
  return frame.message as Message;
}

async function upload(account: Account, filename: string, type: string, content: Buffer): Promise<Attachment> {
  const form = new FormData();
  form.append('file', new Blob([Uint8Array.from(content)], { type }), filename);
  const response = await fetch(`${server.origin}/api/upload/attachment`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${account.token}` },
    body: form,
  });
  expect(response.status).toBe(201);
  return (await response.json()) as Attachment;
}

async function search(account: Account, params: Record<string, string>, inServer = serverId) {
  const query = new URLSearchParams(params).toString();
  return call(server, 'GET', `/servers/${inServer}/search?${query}`, undefined, account.token);
}

/** The names (keys of `sent`) of the messages a search finds, in the order it answers them. */
async function found(account: Account, params: Record<string, string>): Promise<string[]> {
  const answer = await search(account, params);
  expect(answer.status).toBe(200);
  const byId = new Map(Object.entries(sent).map(([name, message]) => [message.id, name]));
  return (answer.body.results as SearchResult[]).map((result) => byId.get(result.id) ?? result.id);
}

beforeAll(async () => {
  server = await startServer();
  [owner, member, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Member'),
    register(server, 'Stranger'),
  ]);
  const created = await call(server, 'POST', '/servers', { name: 'Suche' }, owner.token);
  serverId = created.body.id as string;
  grantRole(server, serverId, owner.user.id, 0);
  const joined = await call(
    server,
    'POST',
    `/servers/join/${created.body.invite_code as string}`,
    undefined,
    member.token,
  );
  expect(joined.status).toBe(200);
  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, owner.token);
  general = (list.body as unknown as { channels: Channel[] }).channels.find((channel) => channel.type === 'text')!;
  quiet = (await call(server, 'POST', `/servers/${serverId}/channels`, { name: 'ruhig' }, owner.token))
    .body as unknown as Channel;
  secret = (await call(server, 'POST', `/servers/${serverId}/channels`, { name: 'geheim' }, owner.token))
    .body as unknown as Channel;
  await hideFromEveryone(server, serverId, secret.id, owner.token);

  const ownerClient = await open.signIn(server, owner.token);
  const memberClient = await open.signIn(server, member.token);
  await follow(ownerClient, general);
  await follow(memberClient, general);
  sent.koeln = await post(ownerClient, 'Viele Grüße aus Köln');
  sent.zurueck = await post(memberClient, 'GRÜSSE zurück, bis morgen');
  sent.foto = await post(memberClient, 'Urlaubsfoto vom Strand', await upload(member, 'strand.png', 'image/png', png));
  sent.protokoll = await post(
    memberClient,
    'Protokoll der Sitzung',
    await upload(member, 'protokoll.pdf', 'application/pdf', pdf),
  );
  sent.zeichen = await post(ownerClient, 'Zeichen: "Zitat" (Klammer) a-b c*d x:y NOT OR AND e-mail');
  sent.korrigiert = await post(memberClient, 'Erst falsch geschrieben');
  memberClient.send({ type: 'edit_message', messageId: sent.korrigiert.id, content: 'Jetzt richtig formuliert' });
  await memberClient.next('message_edited');
  sent.geloescht = await post(memberClient, 'Bald gelöscht: Zwiebelkuchen');
  memberClient.send({ type: 'delete_message', messageId: sent.geloescht.id });
  await memberClient.next('message_deleted');
  await follow(ownerClient, secret);
  sent.geheim = await post(ownerClient, 'Geheime Grüße aus Köln');
  await follow(ownerClient, quiet);
  sent.ruhig = await post(ownerClient, 'Grüße aus dem ruhigen Kanal');
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

describe('message search', () => {
  it.each<[string, () => Account, Record<string, string>, string[]]>([
    ['a whole word, any letter case', () => member, { q: 'KÖLN' }, ['koeln']],
    ['umlauts and ß as written first, then spelt out', () => member, { q: 'grüße' }, ['ruhig', 'koeln', 'zurueck']],
    ['"ss" as written first, then "ß"', () => member, { q: 'grüsse' }, ['zurueck', 'ruhig', 'koeln']],
    ['the beginning of a word', () => member, { q: 'grü' }, ['ruhig', 'zurueck', 'koeln']],
    ['every word, the last also as a beginning', () => member, { q: 'köln grü' }, ['koeln']],
    ['earlier words only whole', () => member, { q: 'grü köln' }, []],
    ['what the asker sees, hidden channels included for the owner', () => owner, { q: 'köln' }, ['geheim', 'koeln']],
    ['an author by name, letter case ignored', () => member, { q: 'grü', from: '' }, ['ruhig', 'koeln']],
    ['one channel', () => member, { q: 'grü', channelId: '' }, ['ruhig']],
    ['messages with an image', () => member, { q: 'urlaub', has: 'image' }, ['foto']],
    ['no image among files', () => member, { q: 'urlaub', has: 'file' }, []],
    ['messages with another file', () => member, { q: 'sitzung', has: 'file' }, ['protokoll']],
    ['the newest of many', () => member, { q: 'grü', limit: '2' }, ['ruhig', 'zurueck']],
    ['an edited message by its new words', () => member, { q: 'formuliert' }, ['korrigiert']],
    ['no edited message by its old words', () => member, { q: 'falsch geschrieben' }, []],
    ['no deleted message', () => member, { q: 'zwiebel' }, []],
    ['an unknown author: nothing', () => member, { q: 'grü', from: 'niemand-hier' }, []],
  ])('finds %s', async (_name, asker, params, expected) => {
    // Names and ids are known only once the fixture ran.
    const resolved = { ...params };
    if ('from' in resolved) resolved.from ||= owner.user.username.toUpperCase();
    if ('channelId' in resolved) resolved.channelId = quiet.id;
    expect(await found(asker(), resolved)).toEqual(expected);
  });

  it.each([
    ['"Zitat"', ['zeichen']],
    ['(Klammer)', ['zeichen']],
    ['a-b', ['zeichen']],
    ['c*d', ['zeichen']],
    ['x:y', ['zeichen']],
    ['NOT', ['zeichen']],
    ['OR', ['zeichen']],
    ['E-Mail', ['zeichen']],
    ['Köln -Geheime', []],
    ['Grüße OR Zwiebel', []],
    ['NEAR(Grüße Köln)', []],
    ['köln:* | grü', ['koeln']],
    ['!köln & <-> ^grü', ['koeln']],
    ['**', []],
    ['""', []],
    ["'); --", []],
    ['😀🎉', []],
  ])('reads the operator characters of %s as text', async (q, expected) => {
    expect(await found(member, { q })).toEqual(expected);
  });

  it('answers each result with its channel, author and attachments', async () => {
    const answer = await search(member, { q: 'urlaubsfoto' });
    const [result] = answer.body.results as SearchResult[];
    expect(result).toMatchObject({
      id: sent.foto!.id,
      channel_id: general.id,
      channel_name: general.name,
      username: member.user.username,
      avatar: null,
      content: 'Urlaubsfoto vom Strand',
      attachments: [{ filename: 'strand.png', mimetype: 'image/png', size: png.length }],
    });
    expect(result!.created_at).toMatch(/^\d{4}-\d\d-\d\dT/);
    expect(result!.role_color ?? null).toBeNull();
    const [fromOwner] = (await search(member, { q: 'köln' })).body.results as SearchResult[];
    expect(fromOwner!.role_color).toBe(roleColor);
  });

  it.each([
    ['', 'Der Suchbegriff muss mindestens 2 Zeichen lang sein.'],
    ['  a  ', 'Der Suchbegriff muss mindestens 2 Zeichen lang sein.'],
    ['ü', 'Der Suchbegriff muss mindestens 2 Zeichen lang sein.'],
    ['x'.repeat(201), 'Der Suchbegriff darf höchstens 200 Zeichen lang sein.'],
  ])('refuses the query %j', async (q, error) => {
    const answer = await search(member, { q });
    expect(answer.status).toBe(400);
    expect(answer.body.error).toBe(error);
  });

  it('refuses bad filters, hidden channels and strangers', async () => {
    for (const [params, status] of [
      [{ q: 'köln', has: 'video' }, 400],
      [{ q: 'köln', limit: '0' }, 400],
      [{ q: 'köln', limit: 'viele' }, 400],
      [{ q: 'köln', channelId: secret.id }, 404],
    ] as const) {
      expect((await search(member, params)).status).toBe(status);
    }
    const outside = await search(stranger, { q: 'köln' });
    expect(outside.status).toBe(404);
    expect(outside.body.error).toBe('Server nicht gefunden.');
  });
});

describe('pins', () => {
  it('lists a channel’s pinned messages to those who see it', async () => {
    for (const [channel, message] of [
      [general, sent.koeln],
      [secret, sent.geheim],
    ] as const) {
      const pinned = await call(server, 'POST', `/channels/${channel.id}/pins/${message!.id}`, undefined, owner.token);
      expect(pinned.status).toBe(200);
    }
    const pins = await call(server, 'GET', `/channels/${general.id}/pins`, undefined, member.token);
    expect(pins.status).toBe(200);
    expect(pins.body).toEqual([
      expect.objectContaining({ id: sent.koeln!.id, content: 'Viele Grüße aus Köln', pinned: true }),
    ]);
    const none = await call(server, 'GET', `/channels/${quiet.id}/pins`, undefined, member.token);
    expect(none.body).toEqual([]);
    const own = await call(server, 'GET', `/channels/${secret.id}/pins`, undefined, owner.token);
    expect((own.body as unknown as Message[]).map((message) => message.id)).toEqual([sent.geheim!.id]);

    for (const account of [member, stranger]) {
      const hidden = await call(server, 'GET', `/channels/${secret.id}/pins`, undefined, account.token);
      expect(hidden.status).toBe(404);
      expect(hidden.body.error).toBe('Kanal nicht gefunden.');
    }
  });
});

describe('bookmark removal', () => {
  const bookmarkedIds = async (account: Account) =>
    (
      (await call(server, 'GET', '/bookmarks', undefined, account.token)).body as unknown as Array<{
        message_id: string;
      }>
    ).map((bookmark) => bookmark.message_id);

  it('removes the asker’s bookmark of the message named in the path', async () => {
    for (const account of [member, owner]) {
      for (const message of [sent.koeln, sent.zurueck]) {
        expect((await call(server, 'POST', '/bookmarks', { messageId: message!.id }, account.token)).status).toBe(200);
      }
    }
    const removed = await call(server, 'DELETE', `/bookmarks/${sent.koeln!.id}`, undefined, member.token);
    expect(removed.status).toBe(200);
    expect(await bookmarkedIds(member)).toEqual([sent.zurueck!.id]);
    // The other user's bookmark of the same message stays.
    expect((await bookmarkedIds(owner)).sort()).toEqual([sent.koeln!.id, sent.zurueck!.id].sort());

    const again = await call(server, 'DELETE', `/bookmarks/${sent.koeln!.id}`, undefined, member.token);
    expect(again.status).toBe(404);
    expect(again.body.error).toBe('Dieses Lesezeichen gibt es nicht.');
  });
});
