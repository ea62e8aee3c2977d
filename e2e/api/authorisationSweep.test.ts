import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { GatewayClient, type Frame } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

// Every route the server lists in its own description, and every frame type its gateway dispatches, called
// by each member of the cast below. The table says per route what each of them must get; a route or frame
// without an entry fails the sweep, so a new one cannot slip past its rights.

const MANAGE_MESSAGES = 4;
const KICK_MEMBERS = 8;
const BAN_MEMBERS = 16;
const MANAGE_CHANNELS = 32;
const MANAGE_ROLES = 64;
const ADMINISTRATOR = 128;
const rightNames: Record<number, string> = {
  [MANAGE_MESSAGES]: 'MANAGE_MESSAGES',
  [KICK_MEMBERS]: 'KICK_MEMBERS',
  [BAN_MEMBERS]: 'BAN_MEMBERS',
  [MANAGE_CHANNELS]: 'MANAGE_CHANNELS',
  [MANAGE_ROLES]: 'MANAGE_ROLES',
};
// Every right but ADMINISTRATOR.
const ALL_BUT_ADMINISTRATOR = 511 & ~ADMINISTRATOR;

const cast = ['signedOut', 'stranger', 'member', 'banned', 'timedOut', 'holder', 'admin', 'owner'] as const;
type Actor = (typeof cast)[number];

/** A status class such as "2xx", or an exact status. */
type Outcome = '2xx' | 400 | 401 | 403 | 404 | 409 | 503;
type Outcomes = Record<Actor, Outcome>;

const outcomes = (base: Outcome, changes: Partial<Outcomes> = {}): Outcomes => ({
  ...(Object.fromEntries(cast.map((actor) => [actor, base])) as Outcomes),
  ...changes,
});

// The families of rules. A server hides itself from whoever is no member (a banned user is none): not found.
const open = outcomes('2xx');
const signedIn = outcomes('2xx', { signedOut: 401 });
const member = outcomes('2xx', { signedOut: 401, stranger: 404, banned: 404 });
const memberWriting = { ...member, timedOut: 403 } satisfies Outcomes;
const right = { ...member, member: 403, timedOut: 403 } satisfies Outcomes;
const administrator = { ...right, holder: 403 } satisfies Outcomes;
const ownerOnly = { ...administrator, admin: 403 } satisfies Outcomes;
/**
 * A route for the holders of one right. Besides the cast, a member who holds every other right but this one
 * (and no ADMINISTRATOR) is refused, so a route that checks the wrong right is caught.
 */
const needs = (bit: number) => ({ expect: right, needs: bit });

interface World {
  server: Community;
  text: string;
  voice: string;
  forum: string;
  category: string;
  message: string;
  poll: { message: string; id: string; option: string };
  post: string;
  event: string;
  emoji: string;
  sticker: string;
  webhook: { id: string; token: string };
  reactionRole: string;
  upload: string;
  shopItem: string;
  friendship: string;
}

interface Community {
  id: string;
  invite: string;
  lowRole: string;
}

type Params = Record<string, string>;

interface Entry {
  expect: Outcomes;
  /** The one right the route asks of a member; see `needs`. */
  needs?: number;
  /** The request body; JSON unless `form` names the file field of a multipart body. */
  body?: (actor: Actor) => unknown;
  /** A body that must be read from the server first. */
  bodyFrom?: () => Promise<unknown>;
  form?: string;
  query?: (actor: Actor) => string;
  /** Parameters that differ from the world's defaults for this route, e.g. the forum for a forum route. */
  params?: () => Params;
  /**
   * Parameters for a caller that is to succeed, where the success would use up the shared fixture (what a
   * DELETE removes, a membership a call ends). Whoever is to be refused is refused on the shared fixture.
   */
  fresh?: (actor: Actor) => Promise<Params>;
  /** A session of the actor's own for a route that ends the session it is called with (none: signed out). */
  session?: (actor: Actor) => Promise<string | undefined>;
}

let server: TestServer;
let world: World;
const accounts = {} as Record<Exclude<Actor, 'signedOut'> | 'partner' | 'victim', Account>;
/** Per right: a member of the world's server who holds every right but that one and ADMINISTRATOR. */
const lacking = new Map<number, Account>();
const tokenOf = (actor: Actor) => (actor === 'signedOut' ? undefined : accounts[actor].token);

const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);

let counter = 0;
const unique = (prefix: string) => `${prefix}${(counter += 1)}`;

async function ok<T = Record<string, unknown>>(method: string, path: string, body?: unknown, account?: Account) {
  const answer = await call(server, method, path, body, account?.token);
  if (answer.status >= 300) throw new Error(`${method} ${path}: ${answer.status} ${JSON.stringify(answer.body)}`);
  return answer.body as unknown as T;
}

async function uploadForm(path: string, field: string, token?: string): Promise<{ status: number; body: unknown }> {
  const form = new FormData();
  form.append(field, new Blob([new Uint8Array(png)], { type: 'image/png' }), 'bild.png');
  const response = await fetch(`${server.origin}/api${path}`, {
    method: 'POST',
    headers: token ? { Authorization: `Bearer ${token}` } : {},
    body: form,
  });
  return { status: response.status, body: (await response.json()) as unknown };
}

/**
 * A server with the whole cast: `member` holds only the everyone role, `holder` a role with every right but
 * ADMINISTRATOR, `admin` one with ADMINISTRATOR, `timedOut` is timed out, `banned` was a member and is banned,
 * `victim` is a plain member that moderation acts on. `lowRole` is a role below every other one, without rights.
 */
async function newCommunity(): Promise<Community> {
  const { owner } = accounts;
  const created = await ok<{ id: string; invite_code: string }>('POST', '/servers', { name: unique('Welt') }, owner);
  const id = created.id;
  for (const who of ['member', 'banned', 'timedOut', 'holder', 'admin', 'victim'] as const) {
    await ok('POST', `/servers/join/${created.invite_code}`, undefined, accounts[who]);
  }
  const role = async (name: string, permissions: number) =>
    (await ok<{ id: string }>('POST', `/servers/${id}/roles`, { name, color: '#3b82f6', permissions }, owner)).id;
  const helper = await role('Helfer', ALL_BUT_ADMINISTRATOR);
  const admin = await role('Verwaltung', ADMINISTRATOR);
  const lowRole = await role('Neu', 0);
  await ok('POST', `/servers/${id}/members/${accounts.holder.user.id}/roles/${helper}`, undefined, owner);
  await ok('POST', `/servers/${id}/members/${accounts.admin.user.id}/roles/${admin}`, undefined, owner);
  await ok('POST', `/servers/${id}/bans/${accounts.banned.user.id}`, {}, owner);
  await ok('POST', `/servers/${id}/members/${accounts.timedOut.user.id}/timeout`, { durationMinutes: 60 }, owner);
  return { id, invite: created.invite_code, lowRole };
}

async function channel(serverId: string, type: string, name = unique('kanal')): Promise<string> {
  return (await ok<{ id: string }>('POST', `/servers/${serverId}/channels`, { name, type }, accounts.owner)).id;
}

/** Posts through the owner's gateway connection and returns the stored message. */
async function postMessage(frame: Record<string, unknown>, channelId: string): Promise<Frame> {
  const client = await GatewayClient.signIn(server, accounts.owner.token);
  const content = frame.content ?? frame.question;
  try {
    client.send({ type: 'join_channel', channelId });
    await client.next('message_history');
    client.send(frame);
    return (await client.next('new_message', (each) => (each.message as Frame).content === content)).message as Frame;
  } finally {
    client.close();
  }
}

const sendText = (channelId: string, content = unique('Nachricht ')) =>
  postMessage({ type: 'send_message', content, replyTo: null, attachment: null }, channelId);

async function newPoll(): Promise<World['poll']> {
  const message = await postMessage(
    { type: 'create_poll', question: unique('Frage '), options: ['Ja', 'Nein'], durationHours: null, replyTo: null },
    world.text,
  );
  const poll = message.poll as { id: string; options: Array<{ id: string }> };
  return { message: message.id as string, id: poll.id, option: poll.options[0]!.id };
}

const hoursAhead = (hours: number) => new Date(Date.now() + hours * 3_600_000).toISOString();

async function newEvent(): Promise<string> {
  const body = { name: unique('Treffen '), start_time: hoursAhead(2), end_time: null, channel_id: '' };
  return (await ok<{ id: string }>('POST', `/servers/${world.server.id}/events`, body, accounts.owner)).id;
}

async function newArt(kind: 'emojis' | 'stickers'): Promise<string> {
  const answer = await uploadForm(
    `/servers/${world.server.id}/${kind}?name=${unique('bild')}`,
    'file',
    accounts.owner.token,
  );
  if (answer.status !== 201) throw new Error(`${kind}: ${answer.status} ${JSON.stringify(answer.body)}`);
  return (answer.body as { id: string }).id;
}

async function newCategory(): Promise<string> {
  const path = `/servers/${world.server.id}/categories`;
  return (await ok<{ id: string }>('POST', path, { name: unique('Bereich ') }, accounts.owner)).id;
}

async function newWebhook(): Promise<World['webhook']> {
  const path = `/channels/${world.text}/webhooks`;
  return ok<World['webhook']>('POST', path, { name: unique('Haken') }, accounts.owner);
}

const emojis = ['🎮', '🎨', '🎵', '📚', '⚽', '🍕', '🚀', '🌟', '🔥', '🍎', '🍐', '🍊', '🍋', '🍌', '🍉', '🍇'];
let emojiCount = 0;
/** An emoji no binding of the world's message has yet. */
const nextEmoji = () => emojis[(emojiCount += 1) % emojis.length]!;

async function newReactionRole(): Promise<string> {
  const emoji = nextEmoji();
  const message = (await sendText(world.text)).id as string;
  const path = `/servers/${world.server.id}/reaction-roles`;
  const binding = { channelId: world.text, messageId: message, emoji, roleId: world.server.lowRole };
  await ok('POST', path, binding, accounts.owner);
  const listed = await ok<Array<{ id: string; message_id: string }>>('GET', path, undefined, accounts.owner);
  return listed.find((entry) => entry.message_id === message)!.id;
}

/** The victim as a plain member of the world's server again, whatever a call before did to them. */
async function victimBack(): Promise<{ userId: string }> {
  const { owner, victim } = accounts;
  await call(server, 'DELETE', `/servers/${world.server.id}/bans/${victim.user.id}`, undefined, owner.token);
  await call(server, 'POST', `/servers/join/${world.server.invite}`, undefined, victim.token);
  return { userId: victim.user.id };
}

async function newFriendship(): Promise<string> {
  const { partner, victim } = accounts;
  await call(server, 'POST', '/friends/request', { username: victim.user.username }, partner.token);
  const friends = await ok<Array<{ id: string; user: { id: string } }>>('GET', '/friends', undefined, victim);
  return friends.find((entry) => JSON.stringify(entry).includes(partner.user.id))!.id;
}

/** The parameters a route names, from the world; an entry's `params` and `fresh` replace some of them. */
function defaultParams(): Params {
  return {
    serverId: world.server.id,
    id: world.server.id,
    channelId: world.text,
    categoryId: world.category,
    messageId: world.message,
    userId: accounts.victim.user.id,
    roleId: world.server.lowRole,
    emoji: '👍',
    pollId: world.poll.id,
    optionId: world.poll.option,
    postId: world.post,
    tagId: 'gibt-es-nicht',
    eventId: world.event,
    artId: world.emoji,
    webhookId: world.webhook.id,
    token: world.webhook.token,
    reactionRoleId: world.reactionRole,
    friendshipId: world.friendship,
    code: world.server.invite,
    key: world.shopItem,
    name: world.upload,
  };
}

const partner = (): Params => ({ userId: accounts.partner.user.id });
const forum = (): Params => ({ channelId: world.forum });
/** A server of the owner's that the actor belongs to (the owner: only the owner). */
const ownServerFor = async (actor: Actor): Promise<Params> => {
  const created = await ok<{ id: string; invite_code: string }>(
    'POST',
    '/servers',
    { name: unique('Neu') },
    accounts.owner,
  );
  if (actor !== 'owner' && actor !== 'signedOut')
    await ok('POST', `/servers/join/${created.invite_code}`, undefined, accounts[actor]);
  return { serverId: created.id, code: created.invite_code };
};
/** A server the actor does not belong to yet. */
const otherServer = async (): Promise<Params> => {
  const created = await ok<{ id: string; invite_code: string }>(
    'POST',
    '/servers',
    { name: unique('Neu') },
    accounts.partner,
  );
  return { serverId: created.id, code: created.invite_code };
};
// A success adds a row that a second call of the same actor would repeat; once per actor is what is called.
const ownAccount = (actor: Actor) => (actor === 'signedOut' ? accounts.partner : accounts[actor]);

/** A new session of the actor's account, beside the one the sweep uses. */
const secondSession = async (actor: Actor): Promise<string | undefined> => {
  if (actor === 'signedOut') return undefined;
  const { email, password } = accounts[actor];
  return (await ok<{ token: string }>('POST', '/auth/login', { email, password })).token;
};

const routes: Record<string, Entry> = {
  'GET /healthz': { expect: open },
  // The metrics take their own token, which no user's session is.
  'GET /metrics': { expect: outcomes(401) },
  'GET /openapi.json': { expect: open },

  // Signing in and recovering an account need no session; what they need is a secret of the account.
  'POST /auth/register': { expect: open, body: () => ({ ...uniqueAccountBody() }) },
  'POST /auth/login': {
    expect: open,
    body: (actor) => ({ email: ownAccount(actor).email, password: ownAccount(actor).password }),
  },
  'POST /auth/forgot-password': { expect: open, body: () => ({ email: accounts.partner.email }) },
  'POST /auth/reset-password': {
    expect: outcomes(400),
    body: () => ({ token: 'kein-gueltiges-token', password: 'ganz-neu-geheim-1' }),
  },
  'POST /auth/confirm-email': { expect: outcomes(400), body: () => ({ token: 'kein-gueltiges-token' }) },
  // Signing out ends the session it names, so each actor signs out a session of its own made for it.
  'POST /auth/logout': { expect: signedIn, session: secondSession },

  // The own account.
  'GET /users': { expect: signedIn },
  'GET /users/me': { expect: signedIn },
  'PATCH /users/me': { expect: signedIn, body: () => ({ bio: 'Hallo' }) },
  'GET /users/me/settings': { expect: signedIn },
  'PATCH /users/me/settings': { expect: signedIn, body: () => ({ notify_sound: true }) },
  'POST /users/me/change-email': {
    expect: signedIn,
    body: (actor) => ({ newEmail: `${unique('neu')}@example.org`, password: ownAccount(actor).password }),
  },
  'GET /users/me/inventory': { expect: signedIn },
  'GET /users/:userId/inventory': { expect: signedIn, params: partner },
  'GET /users/:userId/profile': { expect: signedIn, params: partner },
  'GET /users/:userId/note': { expect: signedIn, params: partner },
  'PUT /users/:userId/note': { expect: signedIn, body: () => ({ note: 'Notiz' }), params: partner },
  'POST /upload/avatar': { expect: signedIn, form: 'file' },
  'POST /upload/banner': { expect: signedIn, form: 'file' },
  'POST /upload/attachment': { expect: signedIn, form: 'file' },
  'GET /uploads/:name': { expect: open },
  'GET /link-preview': { expect: outcomes(400, { signedOut: 401 }) }, // asked without an address
  'GET /shop/items': { expect: signedIn },
  'POST /shop/items/:key/claim': { expect: signedIn },
  'GET /mutes': { expect: signedIn },
  'GET /bookmarks': { expect: signedIn },
  'GET /dms/recent': { expect: signedIn },
  'GET /stickers/available': { expect: signedIn },
  'GET /discover': { expect: signedIn },
  'GET /servers': { expect: signedIn },
  'POST /servers': { expect: signedIn, body: () => ({ name: unique('Eigener Server ') }) },

  // Friends and blocks are between two users; nobody of the cast is a party to the shared friendship.
  'GET /friends': { expect: signedIn },
  'POST /friends/request': { expect: signedIn, body: () => ({ username: accounts.partner.user.username }) },
  'POST /friends/:friendshipId/accept': { expect: outcomes(404, { signedOut: 401 }) },
  'DELETE /friends/:friendshipId': { expect: outcomes(404, { signedOut: 401 }) },
  'GET /blocks': { expect: signedIn },
  'POST /blocks/:userId': { expect: signedIn },
  'DELETE /blocks/:userId': { expect: signedIn },

  // Invites and membership.
  'GET /servers/invite/:code': { expect: open },
  'POST /servers/join/:code': { expect: { ...signedIn, banned: 403 }, fresh: otherServer },
  'POST /servers/:serverId/leave': { expect: { ...member, owner: 400 }, fresh: ownServerFor },
  'PATCH /servers/:serverId/members/me/nickname': { expect: member, body: () => ({ nickname: unique('Spitzname ') }) },
  'POST /servers/:serverId/mute': { expect: member },
  'DELETE /servers/:serverId/mute': { expect: member },
  'GET /servers/:serverId/channels': { expect: member },
  'GET /servers/:serverId/members': { expect: member },
  'GET /servers/:serverId/roles': { expect: member },
  'GET /servers/:serverId/members/:userId/roles': { expect: member },
  'GET /servers/:serverId/search': { expect: member, query: () => '?q=Nachricht' },
  'GET /servers/:id/events': { expect: member },
  'GET /servers/:serverId/emojis': { expect: member },
  'GET /servers/:serverId/stickers': { expect: member },

  // The server itself: its owner.
  'PATCH /servers/:serverId': { expect: ownerOnly, body: () => ({ name: 'Umbenannt', description: 'Neu' }) },
  'DELETE /servers/:serverId': { expect: ownerOnly, fresh: ownServerFor },
  'PATCH /servers/:serverId/visibility': { expect: ownerOnly, body: () => ({ is_public: false }) },
  // A new code for the world's server would end the invite the sweep joins with.
  'POST /servers/:serverId/invite-code': { expect: ownerOnly, fresh: ownServerFor },
  'POST /upload/server-icon/:serverId': { expect: ownerOnly, form: 'icon' },
  'POST /upload/server-banner/:serverId': { expect: ownerOnly, form: 'banner' },
  'POST /servers/:serverId/channels/reorder': {
    expect: ownerOnly,
    body: () => ({ channels: [{ id: world.text, position: 0, category_id: null }] }),
  },
  'POST /servers/:serverId/categories/reorder': {
    expect: ownerOnly,
    body: () => ({ categories: [{ id: world.category, position: 0 }] }),
  },

  // Channels, categories, events, emojis and stickers: MANAGE_CHANNELS.
  'POST /servers/:serverId/channels': {
    ...needs(MANAGE_CHANNELS),
    body: () => ({ name: unique('neu'), type: 'text' }),
  },
  'PATCH /servers/:serverId/channels/:channelId': { ...needs(MANAGE_CHANNELS), body: () => ({ topic: 'Thema' }) },
  'DELETE /servers/:serverId/channels/:channelId': {
    ...needs(MANAGE_CHANNELS),
    fresh: async () => ({ channelId: await channel(world.server.id, 'text') }),
  },
  'POST /servers/:serverId/categories': { ...needs(MANAGE_CHANNELS), body: () => ({ name: unique('Bereich ') }) },
  'PATCH /servers/:serverId/categories/:categoryId': {
    ...needs(MANAGE_CHANNELS),
    body: () => ({ name: unique('Bereich ') }),
  },
  'DELETE /servers/:serverId/categories/:categoryId': {
    ...needs(MANAGE_CHANNELS),
    fresh: async () => ({ categoryId: await newCategory() }),
  },
  'POST /servers/:id/events': {
    ...needs(MANAGE_CHANNELS),
    body: () => ({ name: unique('Abend '), start_time: hoursAhead(3), end_time: null, channel_id: '' }),
  },
  'DELETE /servers/:id/events/:eventId': {
    ...needs(MANAGE_CHANNELS),
    fresh: async () => ({ eventId: await newEvent() }),
  },
  'POST /servers/:id/events/:eventId/participate': { expect: member },
  'DELETE /servers/:id/events/:eventId/participate': { expect: member },
  'POST /servers/:serverId/emojis': { ...needs(MANAGE_CHANNELS), form: 'file', query: () => `?name=${unique('emo')}` },
  'DELETE /servers/:serverId/emojis/:artId': {
    ...needs(MANAGE_CHANNELS),
    fresh: async () => ({ artId: await newArt('emojis') }),
  },
  'POST /servers/:serverId/stickers': {
    ...needs(MANAGE_CHANNELS),
    form: 'file',
    query: () => `?name=${unique('sti')}`,
  },
  'DELETE /servers/:serverId/stickers/:artId': {
    ...needs(MANAGE_CHANNELS),
    fresh: async () => ({ artId: await newArt('stickers') }),
  },
  'GET /channels/:channelId/webhooks': { ...needs(MANAGE_CHANNELS) },
  'POST /channels/:channelId/webhooks': { ...needs(MANAGE_CHANNELS), body: () => ({ name: unique('Haken') }) },
  'DELETE /webhooks/:webhookId': {
    ...needs(MANAGE_CHANNELS),
    fresh: async () => ({ webhookId: (await newWebhook()).id }),
  },
  // A new address for the world's webhook would end the one the sweep posts to.
  'POST /webhooks/:webhookId/renew': {
    ...needs(MANAGE_CHANNELS),
    fresh: async () => ({ webhookId: (await newWebhook()).id }),
  },
  // The token in the address is the key, with or without a session.
  'POST /webhooks/:webhookId/:token': { expect: open, body: () => ({ content: 'Von draußen' }) },

  // Members: kicking, banning, timeouts and roles.
  'DELETE /servers/:serverId/members/:userId': { ...needs(KICK_MEMBERS), fresh: victimBack },
  'POST /servers/:serverId/bans/:userId': { ...needs(BAN_MEMBERS), body: () => ({ reason: '' }), fresh: victimBack },
  'GET /servers/:serverId/bans': { ...needs(BAN_MEMBERS) },
  'DELETE /servers/:serverId/bans/:userId': {
    ...needs(BAN_MEMBERS),
    fresh: async () => {
      const params = await victimBack();
      await ok('POST', `/servers/${world.server.id}/bans/${params.userId}`, {}, accounts.owner);
      return params;
    },
  },
  'POST /servers/:serverId/members/:userId/timeout': {
    ...needs(KICK_MEMBERS),
    body: () => ({ durationMinutes: 0 }),
    fresh: victimBack,
  },
  'POST /servers/:serverId/roles': { ...needs(MANAGE_ROLES), body: () => ({ name: unique('Rolle '), permissions: 0 }) },
  'PATCH /servers/:serverId/roles/:roleId': { ...needs(MANAGE_ROLES), body: () => ({ color: '#123456' }) },
  'DELETE /servers/:serverId/roles/:roleId': {
    ...needs(MANAGE_ROLES),
    fresh: async () => {
      const path = `/servers/${world.server.id}/roles`;
      return { roleId: (await ok<{ id: string }>('POST', path, { name: unique('Weg ') }, accounts.owner)).id };
    },
  },
  'POST /servers/:serverId/members/:userId/roles/:roleId': {
    ...needs(MANAGE_ROLES),
    fresh: async () => {
      const { userId } = await victimBack();
      const path = `/servers/${world.server.id}/members/${userId}/roles/${world.server.lowRole}`;
      await call(server, 'DELETE', path, undefined, accounts.owner.token);
      return { userId };
    },
  },
  'DELETE /servers/:serverId/members/:userId/roles/:roleId': {
    ...needs(MANAGE_ROLES),
    fresh: async () => {
      const { userId } = await victimBack();
      await ok(
        'POST',
        `/servers/${world.server.id}/members/${userId}/roles/${world.server.lowRole}`,
        undefined,
        accounts.owner,
      );
      return { userId };
    },
  },
  'GET /channels/:channelId/permissions': { ...needs(MANAGE_ROLES) },
  'PUT /channels/:channelId/permissions/:roleId': { ...needs(MANAGE_ROLES), body: () => ({ allow: 0, deny: 0 }) },
  'GET /servers/:id/reaction-roles': { ...needs(MANAGE_ROLES) },
  'POST /servers/:id/reaction-roles': {
    ...needs(MANAGE_ROLES),
    body: () => ({ channelId: world.text, messageId: world.message, emoji: nextEmoji(), roleId: world.server.lowRole }),
  },
  'POST /servers/:id/reaction-roles/post': {
    ...needs(MANAGE_ROLES),
    body: () => ({ channelId: world.text, content: 'Wähle', pairs: [{ emoji: '🎲', roleId: world.server.lowRole }] }),
  },
  'DELETE /servers/:id/reaction-roles/:reactionRoleId': {
    ...needs(MANAGE_ROLES),
    fresh: async () => ({ reactionRoleId: await newReactionRole() }),
  },

  // Only administrators.
  'GET /servers/:id/audit-log': { expect: administrator },
  'GET /servers/:id/automod': { expect: administrator },
  'PUT /servers/:id/automod': { expect: administrator, body: () => ({ enabled: false }) },

  // Messages of a channel.
  'GET /channels/:channelId/messages/around/:messageId': { expect: member },
  'GET /channels/:channelId/pins': { expect: member },
  'POST /channels/:channelId/pins/:messageId': { ...needs(MANAGE_MESSAGES) },
  'DELETE /channels/:channelId/pins/:messageId': { ...needs(MANAGE_MESSAGES) },
  'POST /channels/:channelId/messages/:messageId/reactions/:emoji': { expect: memberWriting },
  'POST /channels/:channelId/messages/:messageId/polls/:pollId/options/:optionId/vote': {
    expect: memberWriting,
    params: () => ({ messageId: world.poll.message }),
  },
  'POST /channels/:channelId/messages/:messageId/polls/:pollId/close': {
    ...needs(MANAGE_MESSAGES),
    params: () => ({ messageId: world.poll.message }),
    fresh: async () => {
      const poll = await newPoll();
      return { messageId: poll.message, pollId: poll.id, optionId: poll.option };
    },
  },
  'POST /messages/:messageId/report': { expect: member, body: () => ({ reason: 'Spam' }) },
  'POST /bookmarks': { expect: member, body: () => ({ messageId: world.message }) },
  // Removes the own bookmark, set by the call above where the message could be seen.
  'DELETE /bookmarks/:messageId': { expect: member },
  'POST /channels/:channelId/mute': { expect: member, body: () => ({ until: null, level: 'mentions' }) },
  'DELETE /channels/:channelId/mute': { expect: member },

  // Forums.
  'GET /channels/:channelId/forum/posts': { expect: member, params: forum },
  'POST /channels/:channelId/forum/posts': {
    expect: memberWriting,
    body: () => ({ title: unique('Beitrag '), content: 'Text' }),
    params: forum,
  },
  'GET /channels/:channelId/forum/tags': { expect: member, params: forum },
  'POST /channels/:channelId/forum/tags': {
    ...needs(MANAGE_CHANNELS),
    body: () => ({ name: unique('Etikett ') }),
    params: forum,
  },
  'DELETE /channels/:channelId/forum/tags/:tagId': {
    ...needs(MANAGE_CHANNELS),
    fresh: async () => {
      const path = `/channels/${world.forum}/forum/tags`;
      const tag = await ok<{ id: string }>('POST', path, { name: unique('Weg ') }, accounts.owner);
      return { tagId: tag.id };
    },
    params: forum,
  },
  'GET /channels/:channelId/forum/view-prefs': { expect: member, params: forum },
  'PUT /channels/:channelId/forum/view-prefs': {
    expect: member,
    body: () => ({ viewMode: 'list', sortMode: 'new' }),
    params: forum,
  },
  'POST /forum/posts/:postId/upvote': { expect: memberWriting },
  'POST /forum/posts/:postId/pin': { ...needs(MANAGE_MESSAGES) },
  'POST /forum/posts/:postId/archive': { ...needs(MANAGE_MESSAGES) },
  'GET /threads/:postId/messages': { expect: member },

  // Voice: the token names the channel the member may see.
  'POST /voice/token': { expect: memberWriting, body: () => ({ channelId: world.voice }) },
  // Sharing the screen needs a seat in the channel, which nobody of the cast has taken here.
  'POST /voice/screenshare-ingress': {
    expect: outcomes(403, { signedOut: 401, stranger: 404, banned: 404 }),
    body: () => ({ channelId: world.voice }),
  },
  // Last: a new order may move the roles the cast holds.
  'PATCH /servers/:serverId/roles/reorder': {
    ...needs(MANAGE_ROLES),
    bodyFrom: async () => {
      const path = `/servers/${world.server.id}/roles`;
      const roles = await ok<Array<{ id: string; name: string }>>('GET', path, undefined, accounts.owner);
      return { roleIds: roles.filter((role) => role.name !== 'everyone').map((role) => role.id) };
    },
  },
};

function uniqueAccountBody() {
  const name = unique(`neu${Date.now().toString(36)}`);
  return { username: name, email: `${name}@example.org`, password: 'richtig-geheim-1' };
}

function fill(pattern: string, params: Params): string {
  return pattern.replace(/:([A-Za-z]+)/g, (_, name: string) => {
    if (!(name in params)) throw new Error(`no value for :${name} in ${pattern}`);
    return encodeURIComponent(params[name]!);
  });
}

function matches(outcome: Outcome, status: number): boolean {
  return outcome === '2xx' ? status >= 200 && status < 300 : status === outcome;
}

async function request(
  method: string,
  path: string,
  entry: Entry,
  actor: Actor,
  token = tokenOf(actor),
): Promise<number> {
  const fullPath = path + (entry.query?.(actor) ?? '');
  if (entry.form) return (await uploadForm(fullPath, entry.form, token)).status;
  const response = await fetch(`${server.origin}/api${fullPath}`, {
    method,
    headers: {
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...(entry.body || entry.bodyFrom ? { 'Content-Type': 'application/json' } : {}),
    },
    body: entry.bodyFrom
      ? JSON.stringify(await entry.bodyFrom())
      : entry.body
        ? JSON.stringify(entry.body(actor))
        : undefined,
  });
  await response.arrayBuffer();
  return response.status;
}

interface OpenApiDocument {
  paths: Record<string, Record<string, { security: unknown[]; requestBody?: unknown }>>;
  'x-gateway': { clientFrameTypes: string[] };
}

let document: OpenApiDocument;
const toPattern = (path: string) => path.replace(/\{([A-Za-z]+)\}/g, ':$1');

beforeAll(async () => {
  server = await startServer([
    '--voice-url=ws://127.0.0.1:9',
    '--voice-api-key=sweep-key',
    '--voice-api-secret=sweep-secret-that-is-long-enough-for-hs256',
  ]);
  for (const who of [
    'owner',
    'stranger',
    'member',
    'banned',
    'timedOut',
    'holder',
    'admin',
    'partner',
    'victim',
  ] as const) {
    accounts[who] = await register(server, who);
  }
  document = (await call(server, 'GET', '/openapi.json')).body as unknown as OpenApiDocument;

  const community = await newCommunity();
  const { owner } = accounts;
  const rights = new Set(Object.values(routes).flatMap((entry) => (entry.needs ? [entry.needs] : [])));
  for (const bit of rights) {
    const account = await register(server, `ohne${bit}-`);
    await ok('POST', `/servers/join/${community.invite}`, undefined, account);
    const path = `/servers/${community.id}/roles`;
    const body = { name: `Ohne ${rightNames[bit]}`, color: '#64748b', permissions: ALL_BUT_ADMINISTRATOR & ~bit };
    const role = (await ok<{ id: string }>('POST', path, body, owner)).id;
    await ok('POST', `/servers/${community.id}/members/${account.user.id}/roles/${role}`, undefined, owner);
    lacking.set(bit, account);
  }
  const channels = await ok<{ channels: Array<{ id: string; type: string }> }>(
    'GET',
    `/servers/${community.id}/channels`,
    undefined,
    owner,
  );
  world = { server: community } as World;
  world.text = channels.channels.find((each) => each.type === 'text')!.id;
  world.voice = channels.channels.find((each) => each.type === 'voice')!.id;
  world.forum = await channel(community.id, 'forum');
  world.category = (
    await ok<{ id: string }>('POST', `/servers/${community.id}/categories`, { name: 'Bereich' }, owner)
  ).id;
  world.message = (await sendText(world.text)).id as string;
  world.poll = await newPoll();
  world.post = (
    await ok<{ id: string }>(
      'POST',
      `/channels/${world.forum}/forum/posts`,
      { title: 'Erster', content: 'Hallo' },
      owner,
    )
  ).id;
  world.event = await newEvent();
  world.emoji = await newArt('emojis');
  world.sticker = await newArt('stickers');
  world.webhook = await newWebhook();
  world.reactionRole = await newReactionRole();
  const uploaded = await uploadForm('/upload/attachment', 'file', owner.token);
  world.upload = ((uploaded.body as { url: string }).url ?? '').split('/').pop()!;
  const items = await ok<Array<{ key: string; price_cents: number }>>('GET', '/shop/items', undefined, owner);
  world.shopItem = items.find((item) => item.price_cents === 0)!.key;
  world.friendship = await newFriendship();
}, 60_000);

afterAll(async () => {
  await server?.stop();
});

describe('every route refuses whoever lacks its right', () => {
  it('has an entry for every route the server describes, and no entry for a route it does not have', () => {
    const served = Object.entries(document.paths).flatMap(([path, operations]) =>
      Object.keys(operations).map((method) => `${method.toUpperCase()} ${toPattern(path)}`),
    );
    expect(served.filter((route) => !(route in routes))).toEqual([]);
    expect(Object.keys(routes).filter((route) => !served.includes(route))).toEqual([]);
    // A route for the holders of a right names that right, so the member lacking just it is asked too.
    const unnamed = Object.entries(routes).filter(([, entry]) => entry.expect === right && !entry.needs);
    expect(unnamed.map(([route]) => route)).toEqual([]);
  });

  it('answers each member of the cast as the table says', async () => {
    const wrong: string[] = [];
    for (const [route, entry] of Object.entries(routes)) {
      const [method, pattern] = route.split(' ') as [string, string];
      const check = async (actor: Actor, fresh: Params) => {
        const params = { ...defaultParams(), ...entry.params?.(), ...fresh };
        const token = entry.session ? await entry.session(actor) : tokenOf(actor);
        const status = await request(method, fill(pattern, params), entry, actor, token);
        const expected = entry.expect[actor];
        if (!matches(expected, status)) wrong.push(`${route} as ${actor}: ${status}, expected ${expected}`);
      };
      const withoutTheRight = async (bit: number) => {
        const params = { ...defaultParams(), ...entry.params?.() };
        const status = await request(method, fill(pattern, params), entry, 'member', lacking.get(bit)!.token);
        if (status !== 403) wrong.push(`${route} with every right but ${rightNames[bit]}: ${status}, expected 403`);
      };
      // Refusals change nothing, so they are asked at once; successes one after another, each on its own fixture.
      await Promise.all([
        ...cast.filter((actor) => entry.expect[actor] !== '2xx').map((actor) => check(actor, {})),
        ...(entry.needs ? [withoutTheRight(entry.needs)] : []),
      ]);
      for (const actor of cast.filter((each) => entry.expect[each] === '2xx')) {
        await check(actor, entry.fresh ? await entry.fresh(actor) : {});
      }
    }
    expect(wrong).toEqual([]);
  }, 120_000);

  it('refuses a body that is no JSON object on every route that reads one', async () => {
    const wrong: string[] = [];
    for (const [path, operations] of Object.entries(document.paths)) {
      for (const [method, operation] of Object.entries(operations)) {
        const body = operation.requestBody as { content: Record<string, unknown> } | undefined;
        if (!body || !('application/json' in body.content)) continue;
        const route = `${method.toUpperCase()} ${toPattern(path)}`;
        const entry = routes[route]!;
        const params = { ...defaultParams(), ...entry.params?.(), ...(entry.fresh ? await entry.fresh('owner') : {}) };
        const answer = await call(
          server,
          method.toUpperCase(),
          fill(toPattern(path), params),
          '[1, 2]',
          accounts.owner.token,
        );
        if (answer.status !== 400) wrong.push(`${route}: ${answer.status}`);
      }
    }
    expect(wrong).toEqual([]);
  }, 60_000);
});

// What a frame's sender sees: the frame that tells of its success, one that tells of a refusal, or nothing.
type FrameOutcome = 'done' | 'refused' | 'nothing';
type FrameOutcomes = Record<Actor, FrameOutcome>;

const frameOutcomes = (changes: Partial<FrameOutcomes>): FrameOutcomes => ({
  ...(Object.fromEntries(cast.map((actor) => [actor, 'done'])) as FrameOutcomes),
  signedOut: 'nothing', // nothing but "auth" counts before authentication
  ...changes,
});
const inChannel = frameOutcomes({ stranger: 'refused', banned: 'refused' });
const writingInChannel = frameOutcomes({ stranger: 'refused', banned: 'refused', timedOut: 'refused' });

interface FrameCase {
  expect: FrameOutcomes;
  /** Sent first, and its answer awaited, whatever it is. */
  before?: () => Record<string, unknown>;
  frame: (actor: Actor) => Record<string, unknown> | Promise<Record<string, unknown>>;
  /** How success shows; by default a frame of this type to the sender. */
  done: string;
  /** Whether a frame of the `done` type answers this actor's `sent` frame. */
  ours: (frame: Frame, actor: Actor, sent: Record<string, unknown>) => boolean;
  /** Success shows to another member's connection following the text channel rather than to the sender. */
  toWatcher?: boolean;
}

// The route sweep pins and archives the world's post; replies go to a post that is still open.
let openPost = '';
const refusalTypes = ['message_error', 'dm_error', 'voice_join_error', 'timeout_active'];
const followText = () => ({ type: 'join_channel', channelId: world.text });
const openConversation = () => ({ type: 'join_dm', targetUserId: accounts.partner.user.id });
const enterVoice = () => ({ type: 'voice_join', channelId: world.voice });
const idOf = (actor: Actor) => (actor === 'signedOut' ? '' : accounts[actor].user.id);
const anyFrame = () => true;
const ownId = (frame: Frame, actor: Actor) => frame.userId === idOf(actor);
const ownMessage = (frame: Frame, actor: Actor) => (frame.message as Frame).user_id === idOf(actor);
const sameMessage = (frame: Frame, _actor: Actor, sent: Record<string, unknown>) =>
  (frame.messageId ?? (frame.message as Frame | undefined)?.id) === sent.messageId;
const freshMessage = async () => ({ messageId: (await sendText(world.text)).id as string });

const frames: Record<string, FrameCase[]> = {
  auth: [
    {
      expect: frameOutcomes({ signedOut: 'refused' }),
      frame: (actor) => ({ type: 'auth', token: tokenOf(actor) ?? 'kein-gueltiges-token' }),
      done: 'auth_success',
      ours: anyFrame,
    },
  ],
  join_channel: [{ expect: inChannel, frame: followText, done: 'message_history', ours: anyFrame }],
  join_dm: [{ expect: frameOutcomes({}), frame: openConversation, done: 'dm_history', ours: anyFrame }],
  send_message: [
    {
      expect: writingInChannel,
      before: followText,
      frame: () => ({ type: 'send_message', content: unique('Hallo '), replyTo: null, attachment: null }),
      done: 'new_message',
      ours: ownMessage,
    },
    {
      expect: writingInChannel,
      frame: () => ({ type: 'send_message', threadId: openPost, content: unique('Antwort '), attachment: null }),
      done: 'new_thread_message',
      ours: (frame, actor) =>
        actor !== 'signedOut' && (frame.message as Frame).username === accounts[actor].user.username,
    },
  ],
  create_poll: [
    {
      expect: writingInChannel,
      before: followText,
      frame: () => ({ type: 'create_poll', question: unique('Umfrage '), options: ['A', 'B'], replyTo: null }),
      done: 'new_message',
      ours: ownMessage,
    },
  ],
  // Only the author edits; the owner wrote the message.
  edit_message: [
    {
      expect: frameOutcomes({
        stranger: 'refused',
        banned: 'refused',
        member: 'refused',
        timedOut: 'refused',
        holder: 'refused',
        admin: 'refused',
      }),
      before: followText,
      frame: async () => ({ type: 'edit_message', ...(await freshMessage()), content: 'Geändert' }),
      done: 'message_edited',
      ours: sameMessage,
    },
  ],
  delete_message: [
    {
      expect: frameOutcomes({ stranger: 'refused', banned: 'refused', member: 'refused', timedOut: 'refused' }),
      before: followText,
      frame: async () => ({ type: 'delete_message', ...(await freshMessage()) }),
      done: 'message_deleted',
      ours: sameMessage,
    },
  ],
  typing: [
    {
      expect: frameOutcomes({ stranger: 'nothing', banned: 'nothing' }),
      before: followText,
      frame: () => ({ type: 'typing' }),
      done: 'typing',
      ours: ownId,
      toWatcher: true,
    },
  ],
  send_dm: [
    {
      expect: frameOutcomes({}),
      before: openConversation,
      frame: () => ({ type: 'send_dm', content: unique('Direkt '), replyTo: null, attachment: null }),
      done: 'new_dm',
      ours: (frame, actor) => (frame.message as Frame).sender_id === idOf(actor),
    },
  ],
  voice_join: [
    {
      expect: writingInChannel,
      frame: enterVoice,
      done: 'voice_state_update',
      ours: (frame, actor) => ownId(frame, actor) && frame.action === 'join',
    },
  ],
  voice_leave: [
    {
      expect: frameOutcomes({ stranger: 'nothing', banned: 'nothing', timedOut: 'nothing' }),
      before: enterVoice,
      frame: () => ({ type: 'voice_leave' }),
      done: 'voice_state_update',
      ours: (frame, actor) => ownId(frame, actor) && frame.action === 'leave',
    },
  ],
};

/** Resolves once `seen` holds, or after the wait; whether it held. */
async function waitFor(seen: () => boolean, timeoutMs = 800): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  while (!seen() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
  return seen();
}

const countOf = (client: GatewayClient, types: string[]) =>
  types.reduce((sum, type) => sum + client.received(type).length, 0);

async function frameOutcome(testCase: FrameCase, actor: Actor, watcher: GatewayClient): Promise<FrameOutcome> {
  const client =
    actor === 'signedOut' || testCase.done === 'auth_success'
      ? await GatewayClient.connect(server)
      : await GatewayClient.signIn(server, accounts[actor].token);
  try {
    // Before authentication the gateway answers nothing, so there is no answer to wait for.
    if (testCase.before && actor !== 'signedOut') {
      // Its answer: a history, the own voice seat, or a refusal; other members' voice seats are no answer.
      const answers = () =>
        countOf(client, [...refusalTypes, 'message_history', 'dm_history']) +
        client.received('voice_state_update').filter((each) => ownId(each, actor)).length;
      const before = answers();
      client.send(testCase.before());
      await waitFor(() => answers() > before);
    }
    const frame = await testCase.frame(actor);
    const observed = testCase.toWatcher ? watcher : client;
    const ours = (each: Frame) => testCase.ours(each, actor, frame);
    const doneBefore = observed.received(testCase.done).filter(ours).length;
    const refusedBefore = countOf(client, refusalTypes);
    client.send(frame);
    const done = () => observed.received(testCase.done).filter(ours).length > doneBefore;
    const refused = () => countOf(client, refusalTypes) > refusedBefore || client.closed;
    await waitFor(() => done() || refused());
    return done() ? 'done' : refused() ? 'refused' : 'nothing';
  } finally {
    client.close();
  }
}

describe('every gateway frame refuses whoever lacks its right', () => {
  it('has an entry for every frame type the gateway dispatches, and none for another', () => {
    const dispatched = document['x-gateway'].clientFrameTypes;
    expect(dispatched.filter((type) => !(type in frames))).toEqual([]);
    expect(Object.keys(frames).filter((type) => !dispatched.includes(type))).toEqual([]);
  });

  it('answers each member of the cast as the table says', async () => {
    await victimBack();
    const path = `/channels/${world.forum}/forum/posts`;
    openPost = (await ok<{ id: string }>('POST', path, { title: 'Offen', content: 'Antworten' }, accounts.owner)).id;
    const watcher = await GatewayClient.signIn(server, accounts.victim.token);
    watcher.send(followText());
    await watcher.next('message_history');
    const wrong: string[] = [];
    try {
      for (const [type, testCases] of Object.entries(frames)) {
        for (const [index, testCase] of testCases.entries()) {
          const results = await Promise.all(cast.map((actor) => frameOutcome(testCase, actor, watcher)));
          cast.forEach((actor, at) => {
            if (results[at] !== testCase.expect[actor])
              wrong.push(`${type} #${index + 1} as ${actor}: ${results[at]}, expected ${testCase.expect[actor]}`);
          });
        }
      }
    } finally {
      watcher.close();
    }
    expect(wrong).toEqual([]);
  }, 60_000);
});
