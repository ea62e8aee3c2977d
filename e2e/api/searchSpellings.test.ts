import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { GatewayClient } from './gatewayClient';
import { OpenClients } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

interface Message {
  id: string;
  content: string;
}
interface SearchAnswer {
  results: Array<{ id: string; content: string }>;
  total: number;
  total_exact: boolean;
  next_cursor: string | null;
}

let server: TestServer;
let owner: Account, member: Account;
let serverId: string;
const open = new OpenClients();
const sent: Record<string, Message> = {};

async function post(client: GatewayClient, content: string): Promise<Message> {
  client.send({ type: 'send_message', content, replyTo: null, attachment: null });
  const frame = await client.next('new_message', (f) => (f.message as Message).content === content);
  return frame.message as Message;
}

async function search(params: Record<string, string>) {
  const query = new URLSearchParams(params).toString();
  return call(server, 'GET', `/servers/${serverId}/search?${query}`, undefined, member.token);
}

function namesOf(answer: SearchAnswer): string[] {
  const byId = new Map(Object.entries(sent).map(([name, message]) => [message.id, name]));
  return answer.results.map((result) => byId.get(result.id) ?? result.id);
}

async function found(params: Record<string, string>): Promise<SearchAnswer> {
  const answer = await search(params);
  expect(answer.status).toBe(200);
  return answer.body as unknown as SearchAnswer;
}

beforeAll(async () => {
  server = await startServer();
  [owner, member] = await Promise.all([register(server, 'Owner'), register(server, 'Member')]);
  const created = await call(server, 'POST', '/servers', { name: 'Schreibweisen' }, owner.token);
  serverId = created.body.id as string;
  await call(server, 'POST', `/servers/join/${created.body.invite_code as string}`, undefined, member.token);
  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, owner.token);
  const general = (list.body as unknown as { channels: Array<{ id: string; type: string }> }).channels.find(
    (channel) => channel.type === 'text',
  )!;
  const client = await open.signIn(server, owner.token);
  client.send({ type: 'join_channel', channelId: general.id });
  await client.next('message_history');
  // Oldest first.
  for (const [name, content] of [
    ['uebung', 'Übung macht den Meister'],
    ['mueller', 'Herr Mueller kommt später'],
    ['muller', 'Herr Muller kommt auch'],
    ['umlaut', 'Frau Müller hat Geburtstag'],
    ['strasse', 'Die Straße ist gesperrt'],
    ['spelt', 'Uebung am Freitag'],
    ['cafe', 'Treffen im Café'],
  ] as const) {
    sent[name] = await post(client, content);
  }
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

describe('message search in other spellings', () => {
  it.each<[string, string[]]>([
    ['ubung', ['uebung']],
    ['Uebung', ['spelt', 'uebung']],
    ['Übung', ['uebung', 'spelt']],
    ['strasse', ['strasse']],
    ['STRASSE', ['strasse']],
    ['Straße', ['strasse']],
    ['muller', ['muller', 'umlaut']],
    ['mueller', ['mueller', 'umlaut']],
    // As written first, then the other spellings, newest first.
    ['Müller', ['umlaut', 'muller', 'mueller']],
    ['MÜLLER', ['umlaut', 'muller', 'mueller']],
    ['cafe', ['cafe']],
    ['herr mu', ['muller', 'mueller']],
    ['kommt spater', ['mueller']],
    ['frau mue', ['umlaut']],
    ['geburtstag mueller', ['umlaut']],
  ])('finds %j', async (q, expected) => {
    const answer = await found({ q });
    expect(namesOf(answer)).toEqual(expected);
    expect(answer).toMatchObject({ total: expected.length, total_exact: true, next_cursor: null });
  });

  it('pages through the matches with the cursor of each answer, each match once', async () => {
    const names: string[] = [];
    let cursor: string | null = null;
    for (let page = 0; page < 5; page += 1) {
      const answer = await found({ q: 'müller', limit: '1', ...(cursor ? { cursor } : {}) });
      expect(answer.total).toBe(3);
      expect(answer.results).toHaveLength(1);
      names.push(...namesOf(answer));
      cursor = answer.next_cursor;
      if (!cursor) break;
    }
    expect(names).toEqual(['umlaut', 'muller', 'mueller']);

    const two = await found({ q: 'müller', limit: '2' });
    expect(namesOf(two)).toEqual(['umlaut', 'muller']);
    const rest = await found({ q: 'müller', limit: '2', cursor: two.next_cursor! });
    expect(namesOf(rest)).toEqual(['mueller']);
    expect(rest.next_cursor).toBeNull();
  });

  it('answers no match with a total of none', async () => {
    expect(await found({ q: 'xylophon' })).toEqual({ results: [], total: 0, total_exact: true, next_cursor: null });
  });

  it.each(['x', 'e12a', 'f-3', 'e 1', ''.padEnd(30, '9')])('refuses the cursor %j', async (cursor) => {
    const answer = await search({ q: 'müller', cursor });
    expect(answer.status).toBe(400);
    expect(answer.body.error).toBe('Die Suche kann an dieser Stelle nicht fortgesetzt werden. Bitte suche erneut.');
  });

  it('takes the author as "@name" and as "name"', async () => {
    const name = owner.user.username;
    for (const from of [name, `@${name}`, `@${name.toUpperCase()}`, ` @ ${name} `]) {
      expect(namesOf(await found({ q: 'müller', from }))).toEqual(['umlaut', 'muller', 'mueller']);
    }
    for (const from of ['@niemand-hier', '@']) {
      const answer = await found({ q: 'müller', from });
      expect(namesOf(answer)).toEqual(from === '@' ? ['umlaut', 'muller', 'mueller'] : []);
    }
    expect(namesOf(await found({ q: 'müller', from: `@${member.user.username}` }))).toEqual([]);
  });
});
