import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, OpenClients, queryRows, runSql } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

interface ServerEvent {
  id: string;
  name: string;
  description: string | null;
  start_time: string;
  end_time: string | null;
  channel_id: string;
  creator_id: string;
  participant_count: number;
  interested_by_me: boolean;
}
interface Channel {
  id: string;
  type: string;
}

const MANAGE_CHANNELS = 32;

let server: TestServer;
// `manager` holds a role with MANAGE_CHANNELS; `member` only the everyone role; `stranger` is no member.
let owner: Account, manager: Account, member: Account, stranger: Account;
let serverId: string, otherServerId: string;
let general: Channel, voice: Channel, hidden: Channel, elsewhere: Channel;
const open = new OpenClients();

type Actor = 'owner' | 'manager' | 'member' | 'stranger' | 'signedOut';
const actors: Actor[] = ['owner', 'manager', 'member', 'stranger', 'signedOut'];
const tokenOf = (actor: Actor): string | undefined =>
  ({ owner, manager, member, stranger, signedOut: undefined })[actor]?.token;

const eventsPath = (id = serverId) => `/servers/${id}/events`;
const inHours = (hours: number) => new Date(Date.now() + hours * 3_600_000).toISOString();

async function createEvent(account: Account, body: Record<string, unknown> = {}, id = serverId) {
  const answer = await call(
    server,
    'POST',
    eventsPath(id),
    { name: 'Spieleabend', description: null, start_time: inHours(1), end_time: null, channel_id: '', ...body },
    account.token,
  );
  expect(answer.status, JSON.stringify(answer.body)).toBe(201);
  return answer.body as unknown as ServerEvent;
}

async function eventsSeenBy(account: Account): Promise<ServerEvent[]> {
  const answer = await call(server, 'GET', eventsPath(), undefined, account.token);
  expect(answer.status).toBe(200);
  return answer.body as unknown as ServerEvent[];
}

const eventSeenBy = async (account: Account, id: string) =>
  (await eventsSeenBy(account)).find((event) => event.id === id);

async function makeServer(name: string): Promise<{ id: string; invite: string }> {
  const created = await call(server, 'POST', '/servers', { name }, owner.token);
  return { id: created.body.id as string, invite: created.body.invite_code as string };
}

const makeChannel = async (id: string, name: string, type: string) =>
  (await call(server, 'POST', `/servers/${id}/channels`, { name, type, category_id: null }, owner.token))
    .body as unknown as Channel;

beforeAll(async () => {
  server = await startServer();
  [owner, manager, member, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Manager'),
    register(server, 'Member'),
    register(server, 'Stranger'),
  ]);
  const main = await makeServer('Treffpunkt');
  serverId = main.id;
  otherServerId = (await makeServer('Anderswo')).id;
  for (const account of [manager, member]) {
    const joined = await call(server, 'POST', `/servers/join/${main.invite}`, undefined, account.token);
    expect(joined.status).toBe(200);
  }
  const role = await call(
    server,
    'POST',
    `/servers/${serverId}/roles`,
    { name: 'Planung', permissions: 3 | MANAGE_CHANNELS },
    owner.token,
  );
  const granted = await call(
    server,
    'POST',
    `/servers/${serverId}/members/${manager.user.id}/roles/${role.body.id as string}`,
    undefined,
    owner.token,
  );
  expect(granted.status).toBe(200);

  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, owner.token);
  general = (list.body as unknown as { channels: Channel[] }).channels.find((channel) => channel.type === 'text')!;
  voice = await makeChannel(serverId, 'sprechen', 'voice');
  hidden = await makeChannel(serverId, 'geheim', 'text');
  elsewhere = await makeChannel(otherServerId, 'drüben', 'text');
  const roles = (await call(server, 'GET', `/servers/${serverId}/roles`, undefined, owner.token))
    .body as unknown as Array<{ id: string; name: string }>;
  const everyone = roles.find((each) => each.name === 'everyone')!.id;
  const overwrite = await call(
    server,
    'PUT',
    `/channels/${hidden.id}/permissions/${everyone}`,
    { allow: 0, deny: 1 },
    owner.token,
  );
  expect(overwrite.status).toBe(200);
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

describe('rights', () => {
  const status = async (method: string, path: string, body: unknown, token?: string) =>
    (await call(server, method, path, body, token)).status;
  let shared: string | undefined;
  const someEvent = async () => (shared ??= (await createEvent(owner, { name: 'Für die Rechte' })).id);
  const freshEvent = async () => (await createEvent(owner, { name: 'Zum Löschen' })).id;
  const body = () => ({ name: 'Recht', start_time: inHours(2), end_time: null, channel_id: '' });

  // Each request with the status each actor gets, in the order of `actors`.
  const table: Array<[string, (token?: string) => Promise<number>, number[]]> = [
    ['GET events', (t) => status('GET', eventsPath(), undefined, t), [200, 200, 200, 404, 401]],
    ['POST events', (t) => status('POST', eventsPath(), body(), t), [201, 201, 403, 404, 401]],
    [
      'DELETE an event of the owner',
      async (t) => status('DELETE', `${eventsPath()}/${await freshEvent()}`, undefined, t),
      [200, 200, 403, 404, 401],
    ],
    [
      'POST participate',
      async (t) => status('POST', `${eventsPath()}/${await someEvent()}/participate`, undefined, t),
      [200, 200, 200, 404, 401],
    ],
    [
      'DELETE participate',
      async (t) => status('DELETE', `${eventsPath()}/${await someEvent()}/participate`, undefined, t),
      [200, 200, 200, 404, 401],
    ],
  ];

  it.each(table)('%s', async (_name, request, expected) => {
    const statuses: number[] = [];
    for (const actor of actors) statuses.push(await request(tokenOf(actor)));
    expect(Object.fromEntries(actors.map((actor, i) => [actor, statuses[i]]))).toEqual(
      Object.fromEntries(actors.map((actor, i) => [actor, expected[i]])),
    );
  });

  it('lets the creator delete their event and refuses a member with a German reason', async () => {
    const event = await createEvent(manager);
    const refused = await call(server, 'DELETE', `${eventsPath()}/${event.id}`, undefined, member.token);
    expect(refused).toMatchObject({ status: 403, body: { error: 'Dafür fehlt dir die Berechtigung.' } });
    expect((await call(server, 'DELETE', `${eventsPath()}/${event.id}`, undefined, manager.token)).status).toBe(200);
    expect(await eventSeenBy(owner, event.id)).toBeUndefined();
  });

  it('finds no event of another server under this server', async () => {
    const foreign = await createEvent(owner, {}, otherServerId);
    for (const [method, path] of [
      ['DELETE', `${eventsPath()}/${foreign.id}`],
      ['POST', `${eventsPath()}/${foreign.id}/participate`],
      ['DELETE', `${eventsPath()}/${foreign.id}/participate`],
      ['POST', `${eventsPath()}/gibt-es-nicht/participate`],
    ] as const) {
      const answer = await call(server, method, path, undefined, owner.token);
      expect(answer, `${method} ${path}`).toMatchObject({ status: 404, body: { error: 'Event nicht gefunden.' } });
    }
  });
});

describe('creating', () => {
  it('answers the stored event with its times in one form, no channel as empty text and nobody interested', async () => {
    const event = await createEvent(manager, {
      name: '  Turnier  ',
      description: '  Bringt Snacks mit.  ',
      start_time: '2099-05-01T18:00:00Z',
      end_time: '2099-05-01T21:30:00.5Z',
    });
    expect(event).toMatchObject({
      name: 'Turnier',
      description: 'Bringt Snacks mit.',
      start_time: '2099-05-01T18:00:00.000Z',
      end_time: '2099-05-01T21:30:00.500Z',
      channel_id: '',
      creator_id: manager.user.id,
      participant_count: 0,
    });
    expect(await eventSeenBy(member, event.id)).toEqual(event);
  });

  it('keeps a text channel of the server and an open end', async () => {
    const event = await createEvent(owner, { channel_id: general.id, end_time: null, description: '   ' });
    expect(event).toMatchObject({ channel_id: general.id, end_time: null, description: null });
  });

  it('lists the events soonest first', async () => {
    const later = await createEvent(owner, { name: 'Später', start_time: '2098-02-01T10:00:00.000Z' });
    const sooner = await createEvent(owner, { name: 'Früher', start_time: '2098-01-01T10:00:00.000Z' });
    const ids = (await eventsSeenBy(member)).map((event) => event.id);
    expect(ids.indexOf(sooner.id)).toBeLessThan(ids.indexOf(later.id));
  });

  const channelRefusal = 'Wähle einen Textkanal dieses Servers oder keinen Kanal.';
  const refusals: Array<[string, () => Record<string, unknown>, string]> = [
    ['no name', () => ({ name: undefined }), 'Gib dem Event einen Namen.'],
    ['a blank name', () => ({ name: '   ' }), 'Gib dem Event einen Namen.'],
    [
      'a name of 101 characters',
      () => ({ name: 'x'.repeat(101) }),
      'Der Name des Events ist zu lang (höchstens 100 Zeichen).',
    ],
    [
      'a description of 1001 characters',
      () => ({ description: 'x'.repeat(1001) }),
      'Die Beschreibung des Events ist zu lang (höchstens 1000 Zeichen).',
    ],
    ['no start', () => ({ start_time: undefined }), 'Gib einen gültigen Start an.'],
    ['an unreadable start', () => ({ start_time: 'morgen' }), 'Gib einen gültigen Start an.'],
    ['a start in local time', () => ({ start_time: '2099-05-01T18:00' }), 'Gib einen gültigen Start an.'],
    ['a start an hour ago', () => ({ start_time: inHours(-1) }), 'Der Start darf nicht in der Vergangenheit liegen.'],
    [
      'an end before the start',
      () => ({ start_time: inHours(2), end_time: inHours(1) }),
      'Das Ende muss nach dem Start liegen.',
    ],
    [
      'an end at the start',
      () => ({ start_time: '2099-01-01T10:00:00.000Z', end_time: '2099-01-01T10:00:00Z' }),
      'Das Ende muss nach dem Start liegen.',
    ],
    ['an unreadable end', () => ({ end_time: 'später' }), 'Gib ein gültiges Ende an oder lass es leer.'],
    ['a voice channel', () => ({ channel_id: voice.id }), channelRefusal],
    ['a channel of another server', () => ({ channel_id: elsewhere.id }), channelRefusal],
    ['an unknown channel', () => ({ channel_id: 'gibt-es-nicht' }), channelRefusal],
  ];

  it.each(refusals)('refuses %s and stores nothing', async (_case, change, error) => {
    const before = (await eventsSeenBy(owner)).length;
    const body = {
      name: 'Abend',
      description: null,
      start_time: inHours(1),
      end_time: null,
      channel_id: '',
      ...change(),
    };
    const answer = await call(server, 'POST', eventsPath(), body, owner.token);
    expect(answer).toMatchObject({ status: 400, body: { error } });
    expect((await eventsSeenBy(owner)).length).toBe(before);
  });

  it('refuses a channel the creator cannot see', async () => {
    const answer = await call(
      server,
      'POST',
      eventsPath(),
      { name: 'Geheim', start_time: inHours(1), channel_id: hidden.id },
      manager.token,
    );
    expect(answer).toMatchObject({ status: 400, body: { error: channelRefusal } });
  });
});

describe('interest', () => {
  const participate = (method: 'POST' | 'DELETE', account: Account, id: string) =>
    call(server, method, `${eventsPath()}/${id}/participate`, undefined, account.token).then((answer) => answer.status);

  it('counts each interested member once and tells each viewer whether they are among them', async () => {
    const event = await createEvent(owner);
    // Each step, then the count and who sees themselves as interested.
    const steps: Array<[string, () => Promise<number>, number, Actor[]]> = [
      ['member marks', () => participate('POST', member, event.id), 1, ['member']],
      ['member marks again', () => participate('POST', member, event.id), 1, ['member']],
      ['manager marks', () => participate('POST', manager, event.id), 2, ['manager', 'member']],
      ['member takes it back', () => participate('DELETE', member, event.id), 1, ['manager']],
      ['member takes it back again', () => participate('DELETE', member, event.id), 1, ['manager']],
      ['owner takes back what they never gave', () => participate('DELETE', owner, event.id), 1, ['manager']],
    ];
    for (const [step, act, count, interested] of steps) {
      expect(await act(), step).toBe(200);
      for (const [actor, account] of [
        ['owner', owner],
        ['manager', manager],
        ['member', member],
      ] as const) {
        const seen = await eventSeenBy(account, event.id);
        expect(seen, `${step}: ${actor}`).toMatchObject({
          participant_count: count,
          interested_by_me: interested.includes(actor),
        });
      }
    }
  });

  it('forgets the interest along with a deleted event', async () => {
    const event = await createEvent(owner);
    expect(await participate('POST', member, event.id)).toBe(200);
    expect((await call(server, 'DELETE', `${eventsPath()}/${event.id}`, undefined, owner.token)).status).toBe(200);
    expect(queryRows(server, `SELECT COUNT(*) FROM server_event_interests WHERE event_id = '${event.id}'`)).toEqual([
      '0',
    ]);
    expect(await participate('POST', member, event.id)).toBe(404);
  });
});

describe('ending', () => {
  it('tells the members of the server, and nobody else, that a deleted event is cancelled', async () => {
    const event = await createEvent(owner);
    const [memberClient, strangerClient] = await Promise.all([
      open.signIn(server, member.token),
      open.signIn(server, stranger.token),
    ]);
    expect((await call(server, 'DELETE', `${eventsPath()}/${event.id}`, undefined, owner.token)).status).toBe(200);
    const frame = await memberClient.next('event_cancelled', (each) => each.eventId === event.id);
    expect(frame).toEqual({ type: 'event_cancelled', serverId, eventId: event.id });
    await caughtUp(strangerClient);
    expect(strangerClient.received('event_cancelled')).toEqual([]);
  });

  it('removes events that are over on its own and announces them', async () => {
    const ended = await createEvent(owner, { name: 'Kurz', start_time: inHours(0.0003), end_time: inHours(0.0006) });
    const openEnded = await createEvent(owner, { name: 'Ohne Ende' });
    const upcoming = await createEvent(owner, { name: 'Bleibt', end_time: inHours(3) });
    // An event without an end is over a day after its start.
    runSql(
      server,
      `UPDATE server_events SET start_time = '${new Date(Date.now() - 25 * 3_600_000).toISOString()}' WHERE id = '${openEnded.id}'`,
    );
    const client = await open.signIn(server, member.token);
    for (const event of [ended, openEnded]) {
      await client.next('event_cancelled', (frame) => frame.eventId === event.id, 15_000);
    }
    const ids = (await eventsSeenBy(member)).map((event) => event.id);
    expect(ids).not.toContain(ended.id);
    expect(ids).not.toContain(openEnded.id);
    expect(ids).toContain(upcoming.id);
  }, 20_000);

  it('takes the events along when the server is deleted', async () => {
    const { id } = await makeServer('Vergänglich');
    await createEvent(owner, {}, id);
    expect(queryRows(server, `SELECT COUNT(*) FROM server_events WHERE server_id = '${id}'`)).toEqual(['1']);
    expect((await call(server, 'DELETE', `/servers/${id}`, undefined, owner.token)).status).toBe(200);
    expect(queryRows(server, `SELECT COUNT(*) FROM server_events WHERE server_id = '${id}'`)).toEqual(['0']);
  });
});
