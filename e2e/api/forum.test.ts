import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import type { GatewayClient } from './gatewayClient';
import { caughtUp, OpenClients, queryRows } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

interface Channel {
  id: string;
  type: string;
}
interface Tag {
  id: string;
  name: string;
  emoji: string | null;
}
interface Attachment {
  url: string;
  filename: string;
  mimetype: string;
  size: number;
  is_spoiler?: boolean;
}
interface ForumPost {
  id: string;
  title: string;
  content: string;
  preview_text: string;
  creator_name: string;
  reply_count: number;
  created_at: string;
  last_activity: string | null;
  upvotes: number;
  upvoted_by_me: boolean;
  pinned: boolean;
  archived: boolean;
  tags: Tag[];
  attachments: Attachment[];
}
interface ThreadMessage {
  id: string;
  username: string;
  avatar: string | null;
  content: string;
  attachments: Attachment[];
}

const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);
const archivedText = 'Dieser Post ist archiviert. Antworten sind nicht mehr möglich.';

let server: TestServer;
// The forum is hidden from the everyone role and shown to the role "Leser", which `member` and `moderator`
// hold; `moderator` also manages messages. `blind` is a member with the everyone role alone, `stranger` no
// member at all.
let owner: Account, member: Account, moderator: Account, blind: Account, stranger: Account;
let serverId: string;
let forum: Channel, general: Channel, voice: Channel;
let tags: Tag[];
const open = new OpenClients();

type Actor = 'owner' | 'member' | 'moderator' | 'blind' | 'stranger' | 'signedOut';
const tokenOf = (actor: Actor): string | undefined =>
  ({ owner, member, moderator, blind, stranger, signedOut: undefined })[actor]?.token;

const forumPath = (channel: Channel = forum) => `/channels/${channel.id}/forum`;
const get = <T>(path: string, account: Account) =>
  call(server, 'GET', path, undefined, account.token).then((answer) => answer.body as unknown as T);
const posts = (account: Account) => get<ForumPost[]>(`${forumPath()}/posts`, account);
const postOf = async (account: Account, id: string) => (await posts(account)).find((post) => post.id === id)!;
const replies = (account: Account, id: string) => get<ThreadMessage[]>(`/threads/${id}/messages`, account);

async function createPost(account: Account, body: Record<string, unknown> = {}): Promise<ForumPost> {
  const answer = await call(
    server,
    'POST',
    `${forumPath()}/posts`,
    { title: 'Eine Frage', content: 'Wie geht das?', tagIds: [], ...body },
    account.token,
  );
  expect(answer.status, JSON.stringify(answer.body)).toBe(201);
  return answer.body as unknown as ForumPost;
}

async function createTag(name: string, emoji?: string): Promise<Tag> {
  const answer = await call(server, 'POST', `${forumPath()}/tags`, { name, emoji }, owner.token);
  expect(answer.status, JSON.stringify(answer.body)).toBe(201);
  return answer.body as unknown as Tag;
}

async function uploadPng(account: Account): Promise<Attachment> {
  const form = new FormData();
  form.append('file', new Blob([Uint8Array.from(png)], { type: 'image/png' }), 'skizze.png');
  const response = await fetch(`${server.origin}/api/upload/attachment`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${account.token}` },
    body: form,
  });
  expect(response.status).toBe(201);
  return (await response.json()) as Attachment;
}

const signIn = (account: Account) => open.signIn(server, account.token);

async function follow(client: GatewayClient, channel: Channel): Promise<unknown[]> {
  client.send({ type: 'join_channel', channelId: channel.id });
  return (await client.next('message_history')).messages as unknown[];
}

async function timeout(account: Account, minutes: number) {
  const path = `/servers/${serverId}/members/${account.user.id}/timeout`;
  expect((await call(server, 'POST', path, { durationMinutes: minutes }, owner.token)).status).toBe(200);
}

beforeAll(async () => {
  server = await startServer();
  [owner, member, moderator, blind, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Member'),
    register(server, 'Moderator'),
    register(server, 'Blind'),
    register(server, 'Stranger'),
  ]);
  const created = await call(server, 'POST', '/servers', { name: 'Foren' }, owner.token);
  serverId = created.body.id as string;
  for (const account of [member, moderator, blind]) {
    const joined = await call(
      server,
      'POST',
      `/servers/join/${created.body.invite_code as string}`,
      undefined,
      account.token,
    );
    expect(joined.status).toBe(200);
  }
  const makeChannel = async (name: string, type: string) =>
    (await call(server, 'POST', `/servers/${serverId}/channels`, { name, type, category_id: null }, owner.token))
      .body as unknown as Channel;
  forum = await makeChannel('fragen', 'forum');
  voice = await makeChannel('sprechen', 'voice');
  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, owner.token);
  general = (list.body as unknown as { channels: Channel[] }).channels.find((channel) => channel.type === 'text')!;

  const makeRole = async (name: string, permissions: number) =>
    (await call(server, 'POST', `/servers/${serverId}/roles`, { name, permissions }, owner.token)).body.id as string;
  const readers = await makeRole('Leser', 3);
  const moderators = await makeRole('Moderation', 3 | 4);
  for (const [account, role] of [
    [member, readers],
    [moderator, readers],
    [moderator, moderators],
  ] as const) {
    const path = `/servers/${serverId}/members/${account.user.id}/roles/${role}`;
    expect((await call(server, 'POST', path, undefined, owner.token)).status).toBe(200);
  }
  const roles = (await call(server, 'GET', `/servers/${serverId}/roles`, undefined, owner.token))
    .body as unknown as Array<{
    id: string;
    name: string;
  }>;
  const everyone = roles.find((role) => role.name === 'everyone')!.id;
  for (const [role, allow, deny] of [
    [everyone, 0, 1],
    [readers, 1, 0],
  ] as const) {
    const path = `/channels/${forum.id}/permissions/${role}`;
    expect((await call(server, 'PUT', path, { allow, deny }, owner.token)).status).toBe(200);
  }
  tags = [await createTag('Frage', '❓'), await createTag('Hilfe'), await createTag('Idee', '💡')];
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

describe('rights', () => {
  const actors: Actor[] = ['owner', 'member', 'moderator', 'blind', 'stranger', 'signedOut'];
  // Each request with the status each actor gets, in the order of `actors`.
  const table: Array<[string, (token?: string) => Promise<number>, number[]]> = [
    ['GET posts', (t) => status('GET', `${forumPath()}/posts`, undefined, t), [200, 200, 200, 404, 404, 401]],
    ['GET tags', (t) => status('GET', `${forumPath()}/tags`, undefined, t), [200, 200, 200, 404, 404, 401]],
    ['GET view-prefs', (t) => status('GET', `${forumPath()}/view-prefs`, undefined, t), [200, 200, 200, 404, 404, 401]],
    [
      'PUT view-prefs',
      (t) => status('PUT', `${forumPath()}/view-prefs`, { viewMode: 'list', sortMode: 'new' }, t),
      [200, 200, 200, 404, 404, 401],
    ],
    [
      'POST posts',
      (t) => status('POST', `${forumPath()}/posts`, { title: 'Recht', content: '', tagIds: [] }, t),
      [201, 201, 201, 404, 404, 401],
    ],
    [
      'POST tags',
      (t) => status('POST', `${forumPath()}/tags`, { name: `Tag ${Math.random()}` }, t),
      [201, 403, 403, 404, 404, 401],
    ],
    [
      'DELETE tags',
      async (t) =>
        status('DELETE', `${forumPath()}/tags/${(await createTag(`Weg ${Math.random()}`)).id}`, undefined, t),
      [200, 403, 403, 404, 404, 401],
    ],
    [
      'POST upvote',
      async (t) => status('POST', `/forum/posts/${await somePost()}/upvote`, undefined, t),
      [200, 200, 200, 404, 404, 401],
    ],
    [
      'POST pin',
      async (t) => status('POST', `/forum/posts/${await somePost()}/pin`, undefined, t),
      [200, 403, 200, 404, 404, 401],
    ],
    [
      'POST archive',
      async (t) => status('POST', `/forum/posts/${await somePost()}/archive`, undefined, t),
      [200, 403, 200, 404, 404, 401],
    ],
    [
      'GET replies',
      async (t) => status('GET', `/threads/${await somePost()}/messages`, undefined, t),
      [200, 200, 200, 404, 404, 401],
    ],
  ];

  async function status(method: string, path: string, body: unknown, token?: string) {
    return (await call(server, method, path, body, token)).status;
  }
  let shared: string | undefined;
  async function somePost() {
    shared ??= (await createPost(owner, { title: 'Für die Rechte' })).id;
    return shared;
  }

  it.each(table)('%s', async (_name, request, expected) => {
    const statuses: number[] = [];
    for (const actor of actors) statuses.push(await request(tokenOf(actor)));
    expect(Object.fromEntries(actors.map((actor, i) => [actor, statuses[i]]))).toEqual(
      Object.fromEntries(actors.map((actor, i) => [actor, expected[i]])),
    );
  });

  it('tells a member who cannot see the forum the same as for a post that does not exist', async () => {
    const post = await createPost(member);
    const hidden = await call(server, 'POST', `/forum/posts/${post.id}/upvote`, undefined, blind.token);
    const missing = await call(server, 'POST', '/forum/posts/gibt-es-nicht/upvote', undefined, member.token);
    expect(hidden.body).toEqual({ error: 'Post nicht gefunden.' });
    expect(missing.body).toEqual({ error: 'Post nicht gefunden.' });
  });

  it.each([
    ['text', () => general],
    ['voice', () => voice],
  ])('keeps posts out of a %s channel', async (_type, channel) => {
    for (const [method, path, body] of [
      ['GET', `${forumPath(channel())}/posts`, undefined],
      ['POST', `${forumPath(channel())}/posts`, { title: 'Falsch', content: '', tagIds: [] }],
      ['GET', `${forumPath(channel())}/tags`, undefined],
    ] as const) {
      const answer = await call(server, method, path, body, owner.token);
      expect(answer.status).toBe(400);
      expect(answer.body.error).toBe('Dieser Kanal ist kein Forum.');
    }
  });

  it('refuses new posts, replies and upvotes during a timeout', async () => {
    const post = await createPost(owner);
    const client = await signIn(member);
    await timeout(member, 10);
    try {
      const answer = await call(server, 'POST', `${forumPath()}/posts`, { title: 'Still', content: '' }, member.token);
      expect(answer.status).toBe(403);
      expect((await call(server, 'POST', `/forum/posts/${post.id}/upvote`, undefined, member.token)).status).toBe(403);
      client.send({ type: 'send_message', content: 'Darf ich?', threadId: post.id });
      expect((await client.next('timeout_active')).until).toEqual(expect.any(String));
    } finally {
      await timeout(member, 0);
    }
    expect((await postOf(owner, post.id)).reply_count).toBe(0);
  });
});

describe('posts', () => {
  it('answers the new post with every field and lists it the same way', async () => {
    const attachment = await uploadPng(member);
    const content = `Zeile eins\n\nZeile   zwei ${'lang '.repeat(60)}`;
    const post = await createPost(member, {
      title: '  Wie richte ich das ein?  ',
      content,
      tagIds: [tags[2]!.id, tags[0]!.id],
      attachment: { ...attachment, isSpoiler: false },
    });
    expect(post).toMatchObject({
      title: 'Wie richte ich das ein?',
      content: content.trim(),
      creator_name: member.username,
      reply_count: 0,
      upvotes: 0,
      upvoted_by_me: false,
      pinned: false,
      archived: false,
      tags: [tags[2], tags[0]],
      attachments: [{ url: attachment.url, filename: 'skizze.png', mimetype: 'image/png', size: png.length }],
    });
    expect(post.last_activity).toBe(post.created_at);
    expect(post.preview_text.startsWith('Zeile eins Zeile zwei lang lang')).toBe(true);
    expect([...post.preview_text].length).toBe(201);
    expect(post.preview_text.endsWith('…')).toBe(true);
    expect(await postOf(member, post.id)).toEqual(post);
    // Newest first.
    expect((await posts(owner))[0]!.id).toBe(post.id);
  });

  it.each([
    ['', 'Bitte gib einen Titel ein.'],
    ['   ', 'Bitte gib einen Titel ein.'],
    ['x'.repeat(151), 'Der Titel darf höchstens 150 Zeichen lang sein.'],
    [` ${'ü'.repeat(151)} `, 'Der Titel darf höchstens 150 Zeichen lang sein.'],
  ])('refuses the title %j', async (title, error) => {
    const answer = await call(
      server,
      'POST',
      `${forumPath()}/posts`,
      { title, content: 'x', tagIds: [] },
      member.token,
    );
    expect(answer.status).toBe(400);
    expect(answer.body.error).toBe(error);
  });

  it.each([['x'.repeat(150)], [` ${'ü'.repeat(150)} `]])('takes a title of 150 characters', async (title) => {
    expect((await createPost(member, { title })).title).toBe(title.trim());
  });

  it('takes only tags of this forum, each once in the chosen order', async () => {
    const twice = await createPost(member, { tagIds: [tags[1]!.id, tags[0]!.id, tags[1]!.id] });
    expect(twice.tags.map((tag) => tag.name)).toEqual(['Hilfe', 'Frage']);

    const other = (
      await call(
        server,
        'POST',
        `/servers/${serverId}/channels`,
        { name: 'anderes', type: 'forum', category_id: null },
        owner.token,
      )
    ).body as unknown as Channel;
    const foreign = (await call(server, 'POST', `${forumPath(other)}/tags`, { name: 'Fremd' }, owner.token))
      .body as unknown as Tag;
    const answer = await call(
      server,
      'POST',
      `${forumPath()}/posts`,
      { title: 'Fremd', content: '', tagIds: [foreign.id] },
      member.token,
    );
    expect(answer.status).toBe(400);
    expect(answer.body.error).toBe('Diesen Tag gibt es in diesem Forum nicht.');
  });

  it('refuses an attachment that is not in the upload store', async () => {
    const attachment = {
      url: '/uploads/erfunden.png',
      filename: 'a.png',
      mimetype: 'image/png',
      size: 1,
      isSpoiler: false,
    };
    const answer = await call(
      server,
      'POST',
      `${forumPath()}/posts`,
      { title: 'Bild', content: '', attachment },
      member.token,
    );
    expect(answer.status).toBe(400);
    expect(answer.body.error).toBe('Dieser Anhang kann nicht gesendet werden.');
  });

  it('toggles each user’s upvote on its own', async () => {
    const post = await createPost(owner);
    const upvote = (account: Account) =>
      call(server, 'POST', `/forum/posts/${post.id}/upvote`, undefined, account.token);
    const seen = async () => {
      const [mine, theirs] = [await postOf(member, post.id), await postOf(owner, post.id)];
      return [mine.upvotes, mine.upvoted_by_me, theirs.upvoted_by_me];
    };
    const steps: Array<[Account, Array<number | boolean>]> = [
      [member, [1, true, false]],
      [owner, [2, true, true]],
      [member, [1, false, true]],
      [owner, [0, false, false]],
    ];
    for (const [account, expected] of steps) {
      expect((await upvote(account)).status).toBe(200);
      expect(await seen()).toEqual(expected);
    }
  });
});

describe('tags', () => {
  it('lists the tags in the order they were made and drops a deleted one from its posts', async () => {
    const listed = await get<Tag[]>(`${forumPath()}/tags`, member);
    expect(listed.slice(0, 3)).toEqual([
      { id: tags[0]!.id, name: 'Frage', emoji: '❓' },
      { id: tags[1]!.id, name: 'Hilfe', emoji: null },
      { id: tags[2]!.id, name: 'Idee', emoji: '💡' },
    ]);
    const doomed = await createTag('Kurzlebig', '⏳');
    const post = await createPost(member, { tagIds: [doomed.id, tags[0]!.id] });
    expect((await call(server, 'DELETE', `${forumPath()}/tags/${doomed.id}`, undefined, owner.token)).status).toBe(200);
    expect((await postOf(member, post.id)).tags).toEqual([tags[0]]);
    expect((await call(server, 'DELETE', `${forumPath()}/tags/${doomed.id}`, undefined, owner.token)).body).toEqual({
      error: 'Tag nicht gefunden.',
    });
  });

  it.each([
    [{ name: 'frage' }, 409, 'Diesen Tag gibt es in diesem Forum schon.'],
    [{ name: '  ' }, 400, 'Bitte gib einen Namen für den Tag ein.'],
    [{ name: 'Gut', emoji: 'gut' }, 400, 'Als Emoji eines Tags geht nur ein einzelnes Emoji.'],
  ])('refuses the tag %j', async (body, code, error) => {
    const answer = await call(server, 'POST', `${forumPath()}/tags`, body, owner.token);
    expect(answer.status).toBe(code);
    expect(answer.body.error).toBe(error);
  });
});

describe('view preferences', () => {
  it('start at list and activity and are kept per user and forum', async () => {
    const other = (
      await call(
        server,
        'POST',
        `/servers/${serverId}/channels`,
        { name: 'ansichten', type: 'forum', category_id: null },
        owner.token,
      )
    ).body as unknown as Channel;
    const prefs = (account: Account, channel: Channel) =>
      get<Record<string, string>>(`${forumPath(channel)}/view-prefs`, account);
    const put = (body: unknown) => call(server, 'PUT', `${forumPath(other)}/view-prefs`, body, owner.token);
    expect(await prefs(owner, other)).toEqual({ view_mode: 'list', sort_mode: 'activity' });
    expect((await put({ viewMode: 'gallery', sortMode: 'top' })).status).toBe(200);
    expect(await prefs(owner, other)).toEqual({ view_mode: 'gallery', sort_mode: 'top' });
    expect((await put({ viewMode: 'list', sortMode: 'new' })).status).toBe(200);
    expect(await prefs(owner, other)).toEqual({ view_mode: 'list', sort_mode: 'new' });
    expect(await prefs(member, other)).toEqual({ view_mode: 'list', sort_mode: 'activity' });
    await call(server, 'PUT', `${forumPath()}/view-prefs`, { viewMode: 'gallery', sortMode: 'activity' }, owner.token);
    expect(await prefs(owner, other)).toEqual({ view_mode: 'list', sort_mode: 'new' });
  });

  it.each([
    [{ viewMode: 'grid', sortMode: 'top' }, 'Die Ansicht muss "list" oder "gallery" sein.'],
    [{ viewMode: 'list', sortMode: 'oldest' }, 'Die Sortierung muss "activity", "new" oder "top" sein.'],
    [{ view_mode: 'gallery', sortMode: 'top' }, 'Das Feld "viewMode" fehlt.'],
  ])('refuses %j', async (body, error) => {
    const answer = await call(server, 'PUT', `${forumPath()}/view-prefs`, body, member.token);
    expect(answer.status).toBe(400);
    expect(answer.body.error).toBe(error);
  });
});

describe('replies and live changes', () => {
  it('echo a reply to the sender and to those following the forum, and count it on the post', async () => {
    const post = await createPost(owner);
    const follower = await signIn(member);
    expect(await follow(follower, forum)).toEqual([]);
    const elsewhere = await signIn(moderator);
    await follow(elsewhere, general);
    const hidden = await signIn(blind);
    await follow(hidden, general);
    // The owner writes from a connection that follows another channel.
    const sender = await signIn(owner);
    await follow(sender, general);

    sender.send({ type: 'send_message', content: 'Erste Antwort', threadId: post.id });
    const echoed = await sender.next('new_thread_message');
    const message = echoed.message as ThreadMessage;
    expect(echoed).toEqual({
      type: 'new_thread_message',
      threadId: post.id,
      message: {
        id: message.id,
        user_id: owner.user.id,
        username: owner.username,
        avatar: null,
        content: 'Erste Antwort',
        created_at: expect.any(String) as string,
        attachments: [],
      },
    });
    expect(await follower.next('new_thread_message')).toEqual(echoed);
    await caughtUp(elsewhere, hidden, sender);
    expect(elsewhere.received('new_thread_message')).toEqual([]);
    expect(hidden.received('new_thread_message')).toEqual([]);
    expect(sender.received('new_thread_message')).toEqual([]);

    const attachment = await uploadPng(member);
    follower.send({
      type: 'send_message',
      content: ' ',
      threadId: post.id,
      attachment: { ...attachment, isSpoiler: true },
    });
    const second = (await follower.next('new_thread_message')).message as ThreadMessage;
    expect(second.attachments).toEqual([{ ...attachment, is_spoiler: true }]);

    expect((await call(server, 'GET', `/threads/${post.id}/messages`, undefined, blind.token)).status).toBe(404);
    const thread = await replies(member, post.id);
    expect(thread).toEqual([echoed.message, second]);
    const listed = await postOf(member, post.id);
    expect(listed.reply_count).toBe(2);
    expect(listed.last_activity).toBe((second as ThreadMessage & { created_at: string }).created_at);
  });

  it.each([
    ['a reply to a post of a hidden forum', () => blind, 'Hallo?', 'Post nicht gefunden.'],
    ['an empty reply', () => member, '   ', 'Die Nachricht ist leer.'],
  ])('refuses %s with message_error', async (_case, author, content, error) => {
    const post = await createPost(owner);
    const client = await signIn(author());
    await follow(client, general);
    client.send({ type: 'send_message', content, threadId: post.id });
    // The refused reply comes back with its post, for the post's own input.
    expect(await client.next('message_error')).toEqual({
      type: 'message_error',
      channelId: general.id,
      error,
      refused: 'send_message',
      content,
      threadId: post.id,
    });
    expect((await postOf(owner, post.id)).reply_count).toBe(0);
  });

  it('a new post and every upvote reach those following the forum, with the count after it', async () => {
    const follower = await signIn(member);
    await follow(follower, forum);
    const elsewhere = await signIn(moderator);
    await follow(elsewhere, general);

    const post = await createPost(owner, { title: 'Live', content: 'Neu hier' });
    const created = await follower.next('forum_post_created');
    expect(created).toEqual({ type: 'forum_post_created', channelId: forum.id, post });
    expect(created.post).toMatchObject({ content: 'Neu hier', upvotes: 0, upvoted_by_me: false, reply_count: 0 });

    const upvote = (account: Account) =>
      call(server, 'POST', `/forum/posts/${post.id}/upvote`, undefined, account.token);
    const steps: Array<[Account, boolean, number]> = [
      [member, true, 1],
      [owner, true, 2],
      [member, false, 1],
    ];
    for (const [account, upvoted, upvotes] of steps) {
      expect((await upvote(account)).status).toBe(200);
      expect(await follower.next('forum_post_upvoted')).toEqual({
        type: 'forum_post_upvoted',
        channelId: forum.id,
        threadId: post.id,
        upvotes,
        userId: account.user.id,
        upvoted,
      });
    }
    await caughtUp(elsewhere);
    expect([...elsewhere.received('forum_post_created'), ...elsewhere.received('forum_post_upvoted')]).toEqual([]);
  });

  it('pin and archive toggle and reach those who see the forum', async () => {
    const post = await createPost(member);
    const follower = await signIn(member);
    await follow(follower, forum);
    const viewer = await signIn(moderator);
    await follow(viewer, general);
    const hidden = await signIn(blind);

    for (const [action, field] of [
      ['pin', 'pinned'],
      ['archive', 'archived'],
    ] as const) {
      const type = `forum_post_${field}`;
      for (const expected of [true, false]) {
        const by = expected ? owner : moderator;
        expect((await call(server, 'POST', `/forum/posts/${post.id}/${action}`, undefined, by.token)).status).toBe(200);
        const frame = { type, threadId: post.id, [field]: expected };
        expect(await follower.next(type)).toEqual(frame);
        expect(await viewer.next(type)).toEqual(frame);
        expect((await postOf(member, post.id))[field]).toBe(expected);
      }
    }
    await caughtUp(hidden);
    expect([...hidden.received('forum_post_pinned'), ...hidden.received('forum_post_archived')]).toEqual([]);
  });

  it('refuses replies to an archived post until it is active again', async () => {
    const post = await createPost(member);
    const client = await signIn(member);
    await follow(client, forum);
    const archive = () => call(server, 'POST', `/forum/posts/${post.id}/archive`, undefined, owner.token);

    await archive();
    await client.next('forum_post_archived');
    client.send({ type: 'send_message', content: 'Zu spät', threadId: post.id });
    expect(await client.next('message_error')).toEqual({
      type: 'message_error',
      channelId: forum.id,
      error: archivedText,
      refused: 'send_message',
      content: 'Zu spät',
      threadId: post.id,
    });
    await caughtUp(client);
    expect(client.received('new_thread_message')).toEqual([]);

    await archive();
    await client.next('forum_post_archived');
    client.send({ type: 'send_message', content: 'Wieder offen', threadId: post.id });
    expect(((await client.next('new_thread_message')).message as ThreadMessage).content).toBe('Wieder offen');
    expect((await replies(member, post.id)).map((reply) => reply.content)).toEqual(['Wieder offen']);
  });
});

describe('deleting', () => {
  const forumTables = [
    ['forum_tags', 'channel_id'],
    ['forum_posts', 'channel_id'],
    ['forum_view_prefs', 'channel_id'],
  ] as const;
  const countIn = (channelId: string) =>
    forumTables.map(
      ([table, column]) => queryRows(server, `SELECT COUNT(*) FROM ${table} WHERE ${column} = '${channelId}'`)[0],
    );
  const countOfPost = (postId: string) =>
    ['forum_post_tags', 'forum_upvotes', 'thread_messages', 'forum_post_attachments'].map(
      (table) => queryRows(server, `SELECT COUNT(*) FROM ${table} WHERE post_id = '${postId}'`)[0],
    );

  /** A forum in the server with a tag, a post with tag, attachment, upvote and reply, and a reader's view. */
  async function filledForum(inServer: string): Promise<{ channel: Channel; postId: string }> {
    const channel = (
      await call(
        server,
        'POST',
        `/servers/${inServer}/channels`,
        { name: 'vergänglich', type: 'forum', category_id: null },
        owner.token,
      )
    ).body as unknown as Channel;
    const base = forumPath(channel);
    const tag = (await call(server, 'POST', `${base}/tags`, { name: 'Weg' }, owner.token)).body as unknown as Tag;
    const attachment = { ...(await uploadPng(owner)), isSpoiler: false };
    const post = (
      await call(
        server,
        'POST',
        `${base}/posts`,
        { title: 'Bald weg', content: '', tagIds: [tag.id], attachment },
        owner.token,
      )
    ).body as unknown as ForumPost;
    await call(server, 'POST', `/forum/posts/${post.id}/upvote`, undefined, owner.token);
    await call(server, 'PUT', `${base}/view-prefs`, { viewMode: 'gallery', sortMode: 'top' }, owner.token);
    const client = await signIn(owner);
    client.send({ type: 'send_message', content: 'Antwort', threadId: post.id });
    await client.next('new_thread_message');
    expect(countIn(channel.id)).toEqual(['1', '1', '1']);
    expect(countOfPost(post.id)).toEqual(['1', '1', '1', '1']);
    return { channel, postId: post.id };
  }

  it('removes a forum’s posts, replies, tags and views with the channel', async () => {
    const { channel, postId } = await filledForum(serverId);
    expect(
      (await call(server, 'DELETE', `/servers/${serverId}/channels/${channel.id}`, undefined, owner.token)).status,
    ).toBe(200);
    expect(countIn(channel.id)).toEqual(['0', '0', '0']);
    expect(countOfPost(postId)).toEqual(['0', '0', '0', '0']);
  });

  it('removes them with the server', async () => {
    const other = (await call(server, 'POST', '/servers', { name: 'Kurzlebig' }, owner.token)).body.id as string;
    const { channel, postId } = await filledForum(other);
    expect((await call(server, 'DELETE', `/servers/${other}`, undefined, owner.token)).status).toBe(200);
    expect(countIn(channel.id)).toEqual(['0', '0', '0']);
    expect(countOfPost(postId)).toEqual(['0', '0', '0', '0']);
  });
});
