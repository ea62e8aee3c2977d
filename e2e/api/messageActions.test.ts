import { randomUUID } from 'node:crypto';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import type { GatewayClient } from './gatewayClient';
import { caughtUp, grantRole, OpenClients, queryRows, runSql } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';
import { expectNoFrameWithin } from './waits';

interface Channel {
  id: string;
  name: string;
  type: string;
  slowmode_seconds: number;
}
interface PollOption {
  id: string;
  text: string;
  votes: number;
  voted_by_me: boolean;
  voters: Array<{ username: string }>;
}
interface Poll {
  id: string;
  options: PollOption[];
  allow_multiple: boolean;
  anonymous: boolean;
  closed: boolean;
  expires_at: string | null;
}
interface Message {
  id: string;
  channel_id: string;
  content: string;
  pinned: boolean;
  reactions: Array<{ emoji: string; count: number; users: string[] }>;
  poll: Poll | null;
}

let server: TestServer;
// `moderator` holds a role with MANAGE_MESSAGES, KICK_MEMBERS and BAN_MEMBERS; `member` and `voter` hold
// only the everyone role; `stranger` belongs to no server.
let owner: Account, member: Account, voter: Account, moderator: Account, stranger: Account;
let serverId: string, inviteCode: string;
let general: Channel, quiet: Channel;
let ownerClient: GatewayClient;
const open = new OpenClients();

const signIn = (account: Account) => open.signIn(server, account.token);

async function follow(client: GatewayClient, channel: Channel): Promise<Message[]> {
  client.send({ type: 'join_channel', channelId: channel.id });
  return (await client.next('message_history')).messages as Message[];
}

/** Sends a message through a client that follows the channel and resolves with the stored record. */
async function post(client: GatewayClient, content: string): Promise<Message> {
  client.send({ type: 'send_message', content, replyTo: null, attachment: null });
  const frame = await client.next('new_message', (f) => (f.message as Message).content === content);
  return frame.message as Message;
}

async function postPoll(client: GatewayClient, question: string, allowMultiple = false, anonymous = false) {
  client.send({
    type: 'create_poll',
    question,
    options: ['Rot', 'Blau', 'Grün'],
    allowMultiple,
    anonymous,
    durationHours: null,
    replyTo: null,
  });
  const frame = await client.next('new_message', (f) => (f.message as Message).content === question);
  return frame.message as Message & { poll: Poll };
}

async function join(account: Account) {
  expect((await call(server, 'POST', `/servers/join/${inviteCode}`, undefined, account.token)).status).toBe(200);
}

const messagePath = (channel: Channel, message: Message) => `/channels/${channel.id}/messages/${message.id}`;
const react = (account: Account, channel: Channel, message: Message, emoji: string) =>
  call(
    server,
    'POST',
    `${messagePath(channel, message)}/reactions/${encodeURIComponent(emoji)}`,
    undefined,
    account.token,
  );
const vote = (account: Account, message: Message & { poll: Poll }, option: number) =>
  call(
    server,
    'POST',
    `${messagePath(general, message)}/polls/${message.poll.id}/options/${message.poll.options[option]!.id}/vote`,
    undefined,
    account.token,
  );
const closePoll = (account: Account, message: Message & { poll: Poll }) =>
  call(server, 'POST', `${messagePath(general, message)}/polls/${message.poll.id}/close`, undefined, account.token);
const around = (account: Account, channel: Channel, message: Message) =>
  call(server, 'GET', `/channels/${channel.id}/messages/around/${message.id}`, undefined, account.token);
const members = async (account: Account) =>
  (await call(server, 'GET', `/servers/${serverId}/members`, undefined, account.token)).body as unknown as Array<
    Record<string, unknown>
  >;

beforeAll(async () => {
  server = await startServer();
  [owner, member, voter, moderator, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Member'),
    register(server, 'Voter'),
    register(server, 'Moderator'),
    register(server, 'Stranger'),
  ]);
  const created = await call(server, 'POST', '/servers', { name: 'Aktionen' }, owner.token);
  serverId = created.body.id as string;
  inviteCode = created.body.invite_code as string;
  for (const account of [member, voter, moderator]) await join(account);
  grantRole(server, serverId, moderator.user.id, 4 | 8 | 16);
  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, owner.token);
  general = (list.body as unknown as { channels: Channel[] }).channels.find((channel) => channel.type === 'text')!;
  const second = await call(server, 'POST', `/servers/${serverId}/channels`, { name: 'ruhig' }, owner.token);
  quiet = second.body as unknown as Channel;
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

async function ownerInGeneral() {
  ownerClient = await signIn(owner);
  await follow(ownerClient, general);
  return ownerClient;
}

describe('reactions', () => {
  it('toggle per user and reach the other members as reaction_update', async () => {
    const sender = await ownerInGeneral();
    const watcher = await signIn(voter);
    const message = await post(sender, 'Reagiert bitte');

    expect((await react(member, general, message, '👍')).status).toBe(200);
    let update = await watcher.next('reaction_update');
    expect(update).toEqual({
      type: 'reaction_update',
      messageId: message.id,
      reactions: [{ emoji: '👍', count: 1, users: [member.user.id] }],
    });

    expect((await react(voter, general, message, '👍')).status).toBe(200);
    expect((await react(voter, general, message, ':party_parrot:')).status).toBe(200);
    await watcher.next('reaction_update');
    update = await watcher.next('reaction_update');
    expect(update.reactions).toEqual([
      { emoji: '👍', count: 2, users: [member.user.id, voter.user.id] },
      { emoji: ':party_parrot:', count: 1, users: [voter.user.id] },
    ]);

    // The second click of the same emoji takes the reaction back; an emoji nobody holds any more disappears.
    expect((await react(member, general, message, '👍')).status).toBe(200);
    expect((await react(voter, general, message, ':party_parrot:')).status).toBe(200);
    await watcher.next('reaction_update');
    update = await watcher.next('reaction_update');
    expect(update.reactions).toEqual([{ emoji: '👍', count: 1, users: [voter.user.id] }]);
    const history = await follow(sender, general);
    expect(history.find((m) => m.id === message.id)!.reactions).toEqual(update.reactions);
  });

  it.each([['hallo'], ['<b>'], ['👍👍'], [':kein name:'], [`:${'x'.repeat(33)}:`], ['1']])(
    'refuses %s as an emoji',
    async (emoji) => {
      const message = await post(await ownerInGeneral(), `Falsches Emoji ${emoji}`);
      const answer = await react(member, general, message, emoji);
      expect(answer.status).toBe(400);
      expect(answer.body.error).toBe('Als Reaktion geht nur ein Emoji oder :name: eines Server-Emojis.');
    },
  );

  it('finds a message only through its own channel', async () => {
    const message = await post(await ownerInGeneral(), 'Nur im allgemeinen Kanal');
    const answer = await react(member, quiet, message, '👍');
    expect(answer.status).toBe(404);
    expect(answer.body.error).toBe('Nachricht nicht gefunden.');
  });
});

describe('polls', () => {
  it('moves a single vote, takes it back on a second click, and tells each viewer their own votes', async () => {
    const sender = await ownerInGeneral();
    const voterClient = await signIn(voter);
    const poll = await postPoll(sender, 'Welche Farbe?');

    expect((await vote(voter, poll, 0)).status).toBe(200);
    const mine = (await voterClient.next('poll_update')).poll as Poll;
    const theirs = (await sender.next('poll_update')).poll as Poll;
    expect(mine.options[0]).toMatchObject({ votes: 1, voted_by_me: true, voters: [{ username: voter.user.username }] });
    expect(theirs.options[0]).toMatchObject({ votes: 1, voted_by_me: false });

    expect((await vote(voter, poll, 1)).status).toBe(200);
    let update = (await voterClient.next('poll_update')).poll as Poll;
    expect(update.options.map((o) => [o.votes, o.voted_by_me])).toEqual([
      [0, false],
      [1, true],
      [0, false],
    ]);

    expect((await vote(voter, poll, 1)).status).toBe(200);
    update = (await voterClient.next('poll_update')).poll as Poll;
    expect(update.options.map((o) => o.votes)).toEqual([0, 0, 0]);
  });

  it('lets each option toggle with allow_multiple and hides the voters of an anonymous poll', async () => {
    const sender = await ownerInGeneral();
    const voterClient = await signIn(voter);
    const poll = await postPoll(sender, 'Was magst du?', true, true);
    expect((await vote(voter, poll, 0)).status).toBe(200);
    expect((await vote(voter, poll, 2)).status).toBe(200);
    expect((await vote(member, poll, 2)).status).toBe(200);
    await voterClient.next('poll_update');
    await voterClient.next('poll_update');
    const update = (await voterClient.next('poll_update')).poll as Poll;
    expect(update).toMatchObject({ allow_multiple: true, anonymous: true, closed: false });
    expect(update.options.map((o) => [o.votes, o.voted_by_me, o.voters])).toEqual([
      [1, true, []],
      [0, false, []],
      [2, true, []],
    ]);
    expect((await vote(voter, poll, 0)).status).toBe(200);
    const after = (await voterClient.next('poll_update')).poll as Poll;
    expect(after.options.map((o) => o.votes)).toEqual([0, 0, 2]);
  });

  it('is closed by its author but not by another member, and then refuses votes', async () => {
    const authorClient = await signIn(member);
    await follow(authorClient, general);
    const poll = await postPoll(authorClient, 'Bald vorbei?');

    const refused = await closePoll(voter, poll);
    expect(refused.status).toBe(403);
    expect(refused.body.error).toBe('Nur der Ersteller oder ein Moderator kann die Umfrage beenden.');

    expect((await closePoll(member, poll)).status).toBe(200);
    expect(((await authorClient.next('poll_update')).poll as Poll).closed).toBe(true);
    const late = await vote(voter, poll, 0);
    expect(late.status).toBe(403);
    expect(late.body.error).toBe('Diese Umfrage ist beendet.');
    // A moderator may end another member's poll.
    const other = await postPoll(authorClient, 'Moderiert?');
    expect((await closePoll(moderator, other)).status).toBe(200);
  });

  it('reads as closed everywhere once its end has passed, and refuses votes', async () => {
    const sender = await ownerInGeneral();
    const poll = await postPoll(sender, 'Schon abgelaufen?');
    runSql(server, `UPDATE polls SET expires_at = '2020-01-01T00:00:00.000Z' WHERE id = '${poll.poll.id}'`);
    const history = await follow(sender, general);
    expect(history.find((m) => m.id === poll.id)!.poll).toMatchObject({ closed: true });
    const nearby = (await around(owner, general, poll)).body as unknown as Message[];
    expect(nearby.find((m) => m.id === poll.id)!.poll).toMatchObject({ closed: true });
    expect((await vote(voter, poll, 0)).status).toBe(403);
  });

  it('tells its followers when its end comes, each with their own votes', async () => {
    const sender = await ownerInGeneral();
    const watcher = await signIn(voter);
    await follow(watcher, general);
    const poll = await postPoll(sender, 'Gleich vorbei?');
    const later = await postPoll(sender, 'Etwas später vorbei?');
    expect((await vote(voter, poll, 1)).status).toBe(200);
    await sender.next('poll_update');
    await watcher.next('poll_update');
    runSql(server, `UPDATE polls SET expires_at = '2020-01-01T00:00:00.000Z' WHERE id = '${poll.poll.id}'`);

    const ended = (client: GatewayClient, of: Message = poll) =>
      client.next('poll_update', (frame) => frame.messageId === of.id, 12_000).then((frame) => frame.poll as Poll);
    const [forOwner, forVoter] = await Promise.all([ended(sender), ended(watcher)]);
    expect(forOwner.closed).toBe(true);
    expect(forVoter.closed).toBe(true);
    expect(forOwner.options.map((option) => option.voted_by_me)).toEqual([false, false, false]);
    expect(forVoter.options.map((option) => option.voted_by_me)).toEqual([false, true, false]);
    // Told once: the sweep does not close it again. A poll that ends only now is closed by a later sweep,
    // which would have told of the first once more by the time its own end has come, or just after.
    runSql(server, `UPDATE polls SET expires_at = '2020-01-01T00:00:00.000Z' WHERE id = '${later.poll.id}'`);
    expect((await ended(sender, later)).closed).toBe(true);
    await expectNoFrameWithin(sender, 'poll_update', (frame) => frame.messageId === poll.id, 200);
  }, 30_000);

  it('refuses options and polls that do not belong to the message', async () => {
    const sender = await ownerInGeneral();
    const first = await postPoll(sender, 'Erste?');
    const second = await postPoll(sender, 'Zweite?');
    const foreignOption = await call(
      server,
      'POST',
      `${messagePath(general, first)}/polls/${first.poll.id}/options/${second.poll.options[0]!.id}/vote`,
      undefined,
      voter.token,
    );
    expect(foreignOption.status).toBe(404);
    expect(foreignOption.body.error).toBe('Antwort nicht gefunden.');
    const foreignPoll = await call(
      server,
      'POST',
      `${messagePath(general, first)}/polls/${second.poll.id}/close`,
      undefined,
      owner.token,
    );
    expect(foreignPoll.status).toBe(404);
    expect(foreignPoll.body.error).toBe('Umfrage nicht gefunden.');
  });
});

describe('pins', () => {
  it('are set by the owner and moderators, refused to plain members, and announced to the channel', async () => {
    const sender = await ownerInGeneral();
    const watcher = await signIn(member);
    const message = await post(sender, 'Wichtig');
    const pinPath = `/channels/${general.id}/pins/${message.id}`;

    const refused = await call(server, 'POST', pinPath, undefined, member.token);
    expect(refused.status).toBe(403);
    expect(refused.body.error).toBe('Du darfst in diesem Kanal keine Nachrichten anpinnen.');

    expect((await call(server, 'POST', pinPath, undefined, owner.token)).status).toBe(200);
    expect(await watcher.next('message_pinned')).toEqual({ type: 'message_pinned', messageId: message.id });
    let nearby = (await around(member, general, message)).body as unknown as Message[];
    expect(nearby.find((m) => m.id === message.id)!.pinned).toBe(true);

    expect((await call(server, 'DELETE', pinPath, undefined, moderator.token)).status).toBe(200);
    expect(await watcher.next('message_unpinned')).toEqual({ type: 'message_unpinned', messageId: message.id });
    nearby = (await around(member, general, message)).body as unknown as Message[];
    expect(nearby.find((m) => m.id === message.id)!.pinned).toBe(false);
  });
});

describe('reports and bookmarks', () => {
  it('stores one report per reporter and message, the latest reason kept', async () => {
    const message = await post(await ownerInGeneral(), 'Melde mich');
    const report = (reason: unknown) =>
      call(server, 'POST', `/messages/${message.id}/report`, { reason }, member.token);
    expect((await report('  Spam  ')).body).toEqual({ success: true });
    expect((await report('Beleidigung')).status).toBe(200);
    expect(
      queryRows(server, `SELECT reporter_id, reason FROM message_reports WHERE message_id = '${message.id}'`),
    ).toEqual([`${member.user.id}|Beleidigung`]);

    for (const [reason, error] of [
      ['   ', 'Bitte gib einen Grund für die Meldung an.'],
      ['x'.repeat(1001), 'Der Grund darf höchstens 1000 Zeichen lang sein.'],
    ]) {
      const answer = await report(reason);
      expect(answer.status).toBe(400);
      expect(answer.body.error).toBe(error);
    }
    expect((await call(server, 'POST', `/messages/${randomUUID()}/report`, { reason: 'x' }, member.token)).status).toBe(
      404,
    );
  });

  it('bookmarks a message once, however often it is sent, and lists it', async () => {
    const message = await post(await ownerInGeneral(), 'Merken');
    for (let i = 0; i < 2; i += 1) {
      expect((await call(server, 'POST', '/bookmarks', { messageId: message.id }, voter.token)).body).toEqual({
        success: true,
      });
    }
    const list = (await call(server, 'GET', '/bookmarks', undefined, voter.token)).body as unknown as Array<
      Record<string, unknown>
    >;
    expect(list.filter((bookmark) => bookmark.message_id === message.id)).toEqual([
      expect.objectContaining({
        message_id: message.id,
        server_id: serverId,
        channel_id: general.id,
        channel_name: general.name,
        username: owner.user.username,
        content: 'Merken',
        note: null,
      }),
    ]);
  });

  it('lists a bookmark only while its channel can be read', async () => {
    const reader = await register(server, 'Leaver');
    await join(reader);
    const message = await post(await ownerInGeneral(), 'Nur für Mitglieder');
    expect((await call(server, 'POST', '/bookmarks', { messageId: message.id }, reader.token)).status).toBe(200);
    const listed = async () =>
      (
        (await call(server, 'GET', '/bookmarks', undefined, reader.token)).body as unknown as Array<{
          message_id: string;
        }>
      ).map((bookmark) => bookmark.message_id);
    expect(await listed()).toEqual([message.id]);

    expect((await call(server, 'POST', `/servers/${serverId}/leave`, undefined, reader.token)).status).toBe(200);
    expect(await listed()).toEqual([]);

    await join(reader);
    expect(await listed()).toEqual([message.id]);
  });
});

describe('messages around one', () => {
  it('answers the target with up to 50 before and 50 after, oldest first', async () => {
    const channel = (await call(server, 'POST', `/servers/${serverId}/channels`, { name: 'viele' }, owner.token))
      .body as unknown as Channel;
    const sender = await signIn(owner);
    await follow(sender, channel);
    const sent: Message[] = [];
    for (let i = 0; i < 120; i += 1) sent.push(await post(sender, `Nachricht ${i}`));

    const middle = (await around(member, channel, sent[60]!)).body as unknown as Message[];
    expect(middle.map((m) => m.id)).toEqual(sent.slice(10, 111).map((m) => m.id));
    const early = (await around(member, channel, sent[2]!)).body as unknown as Message[];
    expect(early.map((m) => m.content)).toEqual(sent.slice(0, 53).map((m) => m.content));
    expect(early[0]).toMatchObject({ channel_id: channel.id, reactions: [], poll: null, pinned: false });
  });

  it('carries voted_by_me for the viewer', async () => {
    const poll = await postPoll(await ownerInGeneral(), 'Gewählt?');
    await vote(voter, poll, 1);
    const seenBy = async (account: Account) =>
      ((await around(account, general, poll)).body as unknown as Message[]).find((m) => m.id === poll.id)!.poll!
        .options[1]!.voted_by_me;
    expect(await seenBy(voter)).toBe(true);
    expect(await seenBy(owner)).toBe(false);
  });
});

describe('nickname', () => {
  it('is set trimmed, reset when blank, refused when too long, and announced to the server', async () => {
    const watcher = await signIn(owner);
    const nicknamePath = `/servers/${serverId}/members/me/nickname`;
    const nicknameOf = async () => (await members(owner)).find((m) => m.id === voter.user.id)!.nickname;

    expect((await call(server, 'PATCH', nicknamePath, { nickname: '  Kapitän  ' }, voter.token)).status).toBe(200);
    expect(await watcher.next('refresh_members')).toEqual({ type: 'refresh_members', serverId });
    expect(await nicknameOf()).toBe('Kapitän');
    expect((await members(owner)).find((m) => m.id === owner.user.id)!.nickname).toBeNull();

    const tooLong = await call(server, 'PATCH', nicknamePath, { nickname: 'n'.repeat(33) }, voter.token);
    expect(tooLong.status).toBe(400);
    expect(tooLong.body.error).toBe('Der Nickname darf höchstens 32 Zeichen lang sein.');
    expect(await nicknameOf()).toBe('Kapitän');

    expect((await call(server, 'PATCH', nicknamePath, { nickname: '   ' }, voter.token)).status).toBe(200);
    expect(await nicknameOf()).toBeNull();
  });
});

describe('channel settings', () => {
  it('changes only the fields sent, for the owner, and tells the members', async () => {
    const watcher = await signIn(member);
    const channelPath = `/servers/${serverId}/channels/${quiet.id}`;
    const answer = await call(server, 'PATCH', channelPath, { slowmode_seconds: 30 }, owner.token);
    expect(answer.status).toBe(200);
    expect(answer.body).toMatchObject({ id: quiet.id, name: 'ruhig', slowmode_seconds: 30 });
    const frame = await watcher.next('channel_updated');
    expect(frame.channel).toEqual(answer.body);

    const all = {
      name: 'ruhig-2',
      topic: 'Leise bitte',
      slowmode_seconds: 0,
      is_nsfw: true,
      is_announcement: false,
      media_only: true,
      user_limit: 5,
    };
    expect((await call(server, 'PATCH', channelPath, all, owner.token)).body).toMatchObject(all);
    const listed = (await call(server, 'GET', `/servers/${serverId}/channels`, undefined, member.token))
      .body as unknown as { channels: Channel[] };
    expect(listed.channels.find((channel) => channel.id === quiet.id)).toMatchObject(all);
  });

  it.each([
    ['a plain member', () => member, { slowmode_seconds: 10 }, 403, 'Dafür fehlt dir die Berechtigung.'],
    [
      'slow mode too long',
      () => owner,
      { slowmode_seconds: 21601 },
      400,
      'Der Slow Mode muss zwischen 0 und 21600 Sekunden liegen.',
    ],
    ['user limit 100', () => owner, { user_limit: 100 }, 400, 'Das User-Limit muss zwischen 0 und 99 liegen.'],
    ['a blank name', () => owner, { name: ' ' }, 400, 'Bitte gib einen Kanalnamen ein.'],
    [
      'slow mode as text',
      () => owner,
      { slowmode_seconds: '10' },
      400,
      'Das Feld "slowmode_seconds" muss eine ganze Zahl sein.',
    ],
  ])('refuses %s', async (_case, who, body, status, error) => {
    const answer = await call(server, 'PATCH', `/servers/${serverId}/channels/${general.id}`, body, who().token);
    expect(answer.status).toBe(status);
    expect(answer.body.error).toBe(error);
  });
});

describe('kick and ban', () => {
  async function newMember(prefix: string) {
    const account = await register(server, prefix);
    await join(account);
    return account;
  }

  it('kicks a member: they are told, stop receiving the server, and the server reloads its members', async () => {
    const target = await newMember('Kicked');
    const targetClient = await signIn(target);
    await follow(targetClient, general);
    const watcher = await signIn(member);
    const sender = await ownerInGeneral();

    const refused = await call(
      server,
      'DELETE',
      `/servers/${serverId}/members/${target.user.id}`,
      undefined,
      member.token,
    );
    expect(refused.status).toBe(403);

    expect(
      (await call(server, 'DELETE', `/servers/${serverId}/members/${target.user.id}`, undefined, moderator.token))
        .status,
    ).toBe(200);
    expect(await targetClient.next('member_kicked')).toEqual({
      type: 'member_kicked',
      serverId,
      memberId: target.user.id,
    });
    expect(await watcher.next('refresh_members')).toEqual({ type: 'refresh_members', serverId });
    expect((await members(owner)).map((m) => m.id)).not.toContain(target.user.id);

    await post(sender, 'Nach dem Kick');
    await caughtUp(targetClient);
    expect(targetClient.received('new_message')).toEqual([]);
    // A kick is no ban: the invite still works.
    await join(target);
  });

  it('bans with a reason, also a user who already left, and keeps them out', async () => {
    const target = await newMember('Banned');
    const targetClient = await signIn(target);
    const watcher = await signIn(member);

    const answer = await call(
      server,
      'POST',
      `/servers/${serverId}/bans/${target.user.id}`,
      { reason: ' Spam ' },
      owner.token,
    );
    expect(answer.status).toBe(200);
    expect(await targetClient.next('member_banned')).toEqual({
      type: 'member_banned',
      serverId,
      memberId: target.user.id,
    });
    await watcher.next('refresh_members');
    expect(
      queryRows(server, `SELECT reason FROM bans WHERE server_id = '${serverId}' AND user_id = '${target.user.id}'`),
    ).toEqual(['Spam']);
    const rejoin = await call(server, 'POST', `/servers/join/${inviteCode}`, undefined, target.token);
    expect(rejoin.status).toBe(403);
    expect(rejoin.body.error).toBe('Du wurdest von diesem Server gebannt.');

    // A user who is no member is banned all the same, with an empty body or none at all.
    const outsider = await register(server, 'Outsider');
    expect(
      (await call(server, 'POST', `/servers/${serverId}/bans/${outsider.user.id}`, {}, moderator.token)).status,
    ).toBe(200);
    expect(
      (await call(server, 'POST', `/servers/${serverId}/bans/${outsider.user.id}`, undefined, owner.token)).status,
    ).toBe(200);
    expect((await call(server, 'POST', `/servers/join/${inviteCode}`, undefined, outsider.token)).status).toBe(403);
  });

  it.each([
    ['the owner', () => moderator, () => owner, 'DELETE', 403, 'Der Besitzer kann nicht vom Server entfernt werden.'],
    [
      'the owner by ban',
      () => moderator,
      () => owner,
      'POST',
      403,
      'Der Besitzer kann nicht vom Server entfernt werden.',
    ],
    ['oneself', () => moderator, () => moderator, 'DELETE', 400, 'Du kannst dich nicht selbst vom Server entfernen.'],
    ['without the right to ban', () => member, () => voter, 'POST', 403, 'Dafür fehlt dir die Berechtigung.'],
    ['a user who is no member', () => owner, () => stranger, 'DELETE', 404, 'Mitglied nicht gefunden.'],
  ])('refuses removing %s', async (_case, actor, target, method, status, error) => {
    const route = method === 'DELETE' ? 'members' : 'bans';
    const answer = await call(
      server,
      method,
      `/servers/${serverId}/${route}/${target().user.id}`,
      method === 'POST' ? {} : undefined,
      actor().token,
    );
    expect(answer.status).toBe(status);
    expect(answer.body.error).toBe(error);
  });
});

describe('deleting messages', () => {
  it('lets a holder of MANAGE_MESSAGES delete another member’s message, but not a plain member', async () => {
    const sender = await ownerInGeneral();
    const message = await post(sender, 'Wird gelöscht');
    const plain = await signIn(member);
    plain.send({ type: 'delete_message', messageId: message.id });
    expect((await plain.next('message_error')).error).toBe('Du darfst diese Nachricht nicht löschen.');

    const moderatorClient = await signIn(moderator);
    moderatorClient.send({ type: 'delete_message', messageId: message.id });
    expect(await sender.next('message_deleted')).toEqual({ type: 'message_deleted', messageId: message.id });
  });
});

describe('a user outside the server', () => {
  it('gets 404 on every route', async () => {
    const sender = await ownerInGeneral();
    const message = await post(sender, 'Nicht für Fremde');
    const poll = await postPoll(sender, 'Fremde?');
    const pollPath = `${messagePath(general, poll)}/polls/${poll.poll.id}`;
    const routes: Array<[string, string, unknown]> = [
      ['POST', `${messagePath(general, message)}/reactions/${encodeURIComponent('👍')}`, undefined],
      ['POST', `${pollPath}/options/${poll.poll.options[0]!.id}/vote`, undefined],
      ['POST', `${pollPath}/close`, undefined],
      ['POST', `/channels/${general.id}/pins/${message.id}`, undefined],
      ['DELETE', `/channels/${general.id}/pins/${message.id}`, undefined],
      ['POST', `/messages/${message.id}/report`, { reason: 'Spam' }],
      ['GET', `/channels/${general.id}/messages/around/${message.id}`, undefined],
      ['POST', '/bookmarks', { messageId: message.id }],
      ['PATCH', `/servers/${serverId}/members/me/nickname`, { nickname: 'Fremd' }],
      ['PATCH', `/servers/${serverId}/channels/${general.id}`, { slowmode_seconds: 5 }],
      ['DELETE', `/servers/${serverId}/members/${member.user.id}`, undefined],
      ['POST', `/servers/${serverId}/bans/${member.user.id}`, {}],
    ];
    for (const [method, route, body] of routes) {
      const answer = await call(server, method, route, body, stranger.token);
      expect([method, route, answer.status]).toEqual([method, route, 404]);
      expect(answer.body.error).toMatch(/nicht gefunden\.$/);
    }
    // Nothing of it reached the server's data.
    const history = await follow(sender, general);
    expect(history.find((m) => m.id === message.id)).toMatchObject({ reactions: [], pinned: false });
    expect(history.find((m) => m.id === poll.id)!.poll!.options.map((o) => o.votes)).toEqual([0, 0, 0]);
  });
});
