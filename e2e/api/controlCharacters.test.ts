import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, OpenClients, queryRows, type Frame } from './gatewayClient';
import { call, newCommunity, register, startServer, uniqueAccount, type Account, type TestServer } from './testServer';

const texts = {
  control: 'Der Text enthält unzulässige Steuerzeichen.',
  lineBreak: 'Der Name darf keine Zeilenumbrüche enthalten.',
  titleLineBreak: 'Der Titel darf keine Zeilenumbrüche enthalten.',
  fieldLineBreak: 'Dieses Feld darf keine Zeilenumbrüche enthalten.',
  invalidUtf8: 'Der Text enthält ungültige Zeichen (kein gültiges UTF-8).',
  noJson: 'Die Anfrage enthält kein gültiges JSON.',
};

/** The characters no text may hold: NUL, BEL, ESC and DEL. */
const controls = ['\u0000', '\u0007', '\u001b', '\u007f'];

let server: TestServer;
let owner: Account, member: Account;
let serverId: string, textChannelId: string, forumId: string, messageId: string, postId: string;
let webhookUrl: string;
const open = new OpenClients();

const signIn = (account: Account) => open.signIn(server, account.token);

/** The stored bytes of a message's text, as lower-case hex, read from the database itself. */
function storedHex(table: 'messages' | 'direct_messages', id: string): string {
  const hex = process.env.KESTRUN_TEST_DATABASE ? `encode(convert_to(content, 'UTF8'), 'hex')` : 'lower(hex(content))';
  return queryRows(server, `SELECT ${hex} FROM ${table} WHERE id = '${id}'`)[0] ?? '';
}

const rows = (table: string) => Number(queryRows(server, `SELECT COUNT(*) FROM ${table}`)[0]);

beforeAll(async () => {
  server = await startServer();
  [owner, member] = await Promise.all([register(server, 'Steuer'), register(server, 'Zeichen')]);
  ({ serverId, textChannelId } = await newCommunity(server, owner, 'Saubere Texte', [member]));
  const forum = await call(
    server,
    'POST',
    `/servers/${serverId}/channels`,
    { name: 'fragen', type: 'forum', category_id: null },
    owner.token,
  );
  forumId = forum.body.id as string;
  const post = await call(
    server,
    'POST',
    `/channels/${forumId}/forum/posts`,
    { title: 'Hilfe', content: 'Hallo' },
    owner.token,
  );
  postId = post.body.id as string;
  const webhook = await call(server, 'POST', `/channels/${textChannelId}/webhooks`, { name: 'Baubot' }, owner.token);
  webhookUrl = webhook.body.url as string;

  const client = await signIn(owner);
  client.send({ type: 'join_channel', channelId: textChannelId });
  await client.next('message_history');
  client.send({ type: 'send_message', content: 'Erste Nachricht', replyTo: null, attachment: null });
  messageId = ((await client.next('new_message')).message as { id: string }).id;
  client.close();
});

afterEach(() => open.closeAll());
afterAll(async () => {
  await server?.stop();
});

describe('control characters in REST bodies', () => {
  const soon = new Date(Date.now() + 86_400_000).toISOString();
  const cases: Array<[string, string, () => string, (text: string) => unknown, () => Account]> = [
    [
      'registration',
      'POST',
      () => '/auth/register',
      (text) => ({ ...uniqueAccount(), username: `a${text}b` }),
      () => owner,
    ],
    ['bio', 'PATCH', () => '/users/me', (text) => ({ bio: text }), () => member],
    ['status line', 'PATCH', () => '/users/me', (text) => ({ custom_status: text }), () => member],
    ['server name', 'POST', () => '/servers', (text) => ({ name: text }), () => owner],
    ['server description', 'PATCH', () => `/servers/${serverId}`, (text) => ({ description: text }), () => owner],
    [
      'channel name',
      'POST',
      () => `/servers/${serverId}/channels`,
      (text) => ({ name: text, type: 'text', category_id: null }),
      () => owner,
    ],
    [
      'channel topic',
      'PATCH',
      () => `/servers/${serverId}/channels/${textChannelId}`,
      (text) => ({ topic: text }),
      () => owner,
    ],
    ['category name', 'POST', () => `/servers/${serverId}/categories`, (text) => ({ name: text }), () => owner],
    ['role name', 'POST', () => `/servers/${serverId}/roles`, (text) => ({ name: text }), () => owner],
    [
      'nickname',
      'PATCH',
      () => `/servers/${serverId}/members/me/nickname`,
      (text) => ({ nickname: text }),
      () => member,
    ],
    [
      'forum post',
      'POST',
      () => `/channels/${forumId}/forum/posts`,
      (text) => ({ title: 'Frage', content: text }),
      () => member,
    ],
    [
      'event',
      'POST',
      () => `/servers/${serverId}/events`,
      (text) => ({ name: `Treffen ${text}`, start_time: soon, end_time: null, channel_id: '' }),
      () => owner,
    ],
    ['webhook name', 'POST', () => `/channels/${textChannelId}/webhooks`, (text) => ({ name: text }), () => owner],
    [
      'AutoMod word',
      'PUT',
      () => `/servers/${serverId}/automod`,
      (text) => ({ enabled: true, banned_words: ['gut', text], spam_enabled: false }),
      () => owner,
    ],
    ['report reason', 'POST', () => `/messages/${messageId}/report`, (text) => ({ reason: text }), () => member],
    ['private note', 'PUT', () => `/users/${owner.user.id}/note`, (text) => ({ note: text }), () => member],
    ['a field name', 'PATCH', () => '/users/me', (text) => ({ [`bio${text}`]: 'x' }), () => member],
  ];

  it.each(cases)('refuses them in the %s with 400 and the German text', async (_what, method, path, bodyFor, who) => {
    for (const control of controls) {
      const answer = await call(server, method, path(), bodyFor(`vor${control}nach`), who().token);
      expect(answer.status, JSON.stringify(control)).toBe(400);
      expect(answer.body).toEqual({ error: texts.control });
    }
  });

  it('refuses them in a webhook post and stores nothing', async () => {
    const before = rows('messages');
    for (const control of controls) {
      const answer = await fetch(webhookUrl, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ content: `Build ${control} fertig` }),
      });
      expect(answer.status).toBe(400);
      expect(await answer.json()).toEqual({ error: texts.control });
    }
    expect(rows('messages')).toBe(before);
  });

  it('leaves passwords to the password rules: one with a control character signs in', async () => {
    const account = { ...uniqueAccount('Passwort'), password: 'geheim\u0007Wort-1' };
    expect((await call(server, 'POST', '/auth/register', account)).status).toBe(201);
    const login = await call(server, 'POST', '/auth/login', { email: account.email, password: account.password });
    expect(login.status).toBe(200);
    const wrong = await call(server, 'POST', '/auth/login', { email: account.email, password: 'geheimWort-1' });
    expect(wrong.status).toBe(401);
  });

  it('keeps the profile untouched when one field of a change is refused', async () => {
    expect((await call(server, 'PATCH', '/users/me', { bio: 'Vorher' }, member.token)).status).toBe(200);
    const refused = await call(server, 'PATCH', '/users/me', { bio: 'Nachher', pronouns: 'sie\u0000' }, member.token);
    expect(refused.status).toBe(400);
    const me = await call(server, 'GET', '/users/me', undefined, member.token);
    expect(me.body.bio).toBe('Vorher');
  });
});

describe('line breaks', () => {
  it.each([
    ['server name', 'POST', () => '/servers', { name: 'Zwei\nZeilen' }, texts.lineBreak],
    [
      'channel name',
      'POST',
      () => `/servers/${serverId}/channels`,
      { name: 'zwei\r\nzeilen', type: 'text', category_id: null },
      texts.lineBreak,
    ],
    [
      'forum title',
      'POST',
      () => `/channels/${forumId}/forum/posts`,
      { title: 'Zwei\nZeilen', content: 'x' },
      texts.titleLineBreak,
    ],
    ['status line', 'PATCH', () => '/users/me', { custom_status: 'Zwei\nZeilen' }, texts.fieldLineBreak],
  ])('are refused in a one-line %s', async (_what, method, path, body, error) => {
    const answer = await call(server, method, path(), body, owner.token);
    expect(answer.status).toBe(400);
    expect(answer.body).toEqual({ error });
  });

  it('are kept with tabs in multi-line texts', async () => {
    const bio = 'Erste Zeile\n\tEingerückt\r\nLetzte';
    const topic = 'Regeln:\n1.\tfreundlich bleiben';
    expect((await call(server, 'PATCH', '/users/me', { bio }, owner.token)).status).toBe(200);
    expect((await call(server, 'GET', '/users/me', undefined, owner.token)).body.bio).toBe(bio);
    const changed = await call(
      server,
      'PATCH',
      `/servers/${serverId}/channels/${textChannelId}`,
      { topic },
      owner.token,
    );
    expect(changed.status).toBe(200);
    expect(changed.body.topic).toBe(topic);
  });
});

describe('invalid UTF-8', () => {
  it.each([
    ['a stray byte', Buffer.from([0xff])],
    ['a cut-off character', Buffer.from([0xc3])],
    ['an overlong slash', Buffer.from([0xc0, 0xaf])],
    ['an encoded surrogate', Buffer.from([0xed, 0xa0, 0x80])],
    ['an escaped lone surrogate', Buffer.from('\\ud800')],
    ['an escaped lone trailing surrogate', Buffer.from('\\udc00x')],
  ])('is refused in a JSON body: %s', async (_what, bytes) => {
    const before = rows('messages');
    const body = Buffer.concat([Buffer.from('{"content":"vor'), bytes, Buffer.from('nach"}')]);
    const answer = await fetch(webhookUrl, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
    expect(answer.status).toBe(400);
    expect(await answer.json()).toEqual({ error: texts.noJson });
    expect(rows('messages')).toBe(before);
  });

  it('is refused in a name that arrives in the query', async () => {
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
      'base64',
    );
    const form = new FormData();
    form.append('file', new Blob([new Uint8Array(png)], { type: 'image/png' }), 'bild.png');
    const answer = await fetch(`${server.origin}/api/servers/${serverId}/stickers?name=Katze%FF%FE`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${owner.token}` },
      body: form,
    });
    expect(answer.status).toBe(400);
    expect(await answer.json()).toEqual({ error: texts.invalidUtf8 });
  });
});

describe('control characters in gateway frames', () => {
  const frames: Array<[string, (text: string) => Frame, string]> = [
    [
      'send_message',
      (text) => ({ type: 'send_message', content: text, replyTo: null, attachment: null }),
      'message_error',
    ],
    [
      'a reply',
      (text) => ({ type: 'send_message', content: text, replyTo: messageId, attachment: null }),
      'message_error',
    ],
    ['edit_message', (text) => ({ type: 'edit_message', messageId, content: text }), 'message_error'],
    ['a forum reply', (text) => ({ type: 'send_message', threadId: postId, content: text }), 'message_error'],
    [
      'a poll question',
      (text) => ({ type: 'create_poll', question: text, options: ['Ja', 'Nein'], durationHours: null, replyTo: null }),
      'message_error',
    ],
    [
      'a poll option',
      (text) => ({
        type: 'create_poll',
        question: 'Pizza?',
        options: ['Ja', text],
        durationHours: null,
        replyTo: null,
      }),
      'message_error',
    ],
    ['send_dm', (text) => ({ type: 'send_dm', content: text, replyTo: null, attachment: null }), 'dm_error'],
  ];

  it.each(frames)('refuses them in %s with the refusal frame and stores nothing', async (_what, frameFor, refusal) => {
    const client = await signIn(owner);
    if (refusal === 'dm_error') {
      client.send({ type: 'join_dm', targetUserId: member.user.id });
      await client.next('dm_history');
    } else {
      client.send({ type: 'join_channel', channelId: textChannelId });
      await client.next('message_history');
    }
    const before = { messages: rows('messages'), dms: rows('direct_messages'), polls: rows('polls') };
    for (const control of controls) {
      client.send(frameFor(`vor${control}nach`));
      const refused = await client.next(refusal);
      expect(refused.error, JSON.stringify(control)).toBe(texts.control);
    }
    await caughtUp(client);
    expect(client.received('new_message')).toEqual([]);
    expect(client.received('message_edited')).toEqual([]);
    expect(client.received('new_dm')).toEqual([]);
    expect({ messages: rows('messages'), dms: rows('direct_messages'), polls: rows('polls') }).toEqual(before);
  });
});

describe('a stored text', () => {
  const content = 'Zeile 1\n\tEingerückt\r\nZeile 3: Grüße 👋 «ß»';
  const hexOf = (text: string) => Buffer.from(text, 'utf8').toString('hex');

  it('reads back byte for byte, tabs and line breaks included, in a channel', async () => {
    const sender = await signIn(owner);
    sender.send({ type: 'join_channel', channelId: textChannelId });
    await sender.next('message_history');
    sender.send({ type: 'send_message', content, replyTo: null, attachment: null });
    const sent = (await sender.next('new_message')).message as { id: string; content: string };
    expect(sent.content).toBe(content);
    expect(storedHex('messages', sent.id)).toBe(hexOf(content));

    const reader = await signIn(member);
    reader.send({ type: 'join_channel', channelId: textChannelId });
    const history = (await reader.next('message_history')).messages as Array<{ id: string; content: string }>;
    expect(history.find((message) => message.id === sent.id)?.content).toBe(content);
  });

  it('reads back byte for byte in a direct message', async () => {
    const sender = await signIn(member);
    sender.send({ type: 'join_dm', targetUserId: owner.user.id });
    await sender.next('dm_history');
    sender.send({ type: 'send_dm', content, replyTo: null, attachment: null });
    const sent = (await sender.next('new_dm')).message as { id: string; content: string };
    expect(sent.content).toBe(content);
    expect(storedHex('direct_messages', sent.id)).toBe(hexOf(content));
  });
});
