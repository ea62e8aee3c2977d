import { describe, expect, it } from 'vitest';
import type { Channel, Server, User } from '../core/records';
import { quickSwitcherResults, type SwitcherResult } from './quickSwitcherResults';

const server = (name: string): Server => ({ id: `s-${name}`, name, owner_id: 'u-1' });
const channel = (name: string): Channel => ({ id: `c-${name}`, server_id: 's-1', name, type: 'text', position: 0 });
const user = (username: string): User => ({ id: `u-${username}`, username });

const label = (result: SwitcherResult) =>
  result.kind === 'server'
    ? `server ${result.server.name}`
    : result.kind === 'channel'
      ? `channel ${result.channel.name}`
      : `user ${result.user.username}`;

const servers = [server('Spielrunde'), server('Arbeit'), server('Gartenfreunde')];
const channels = [channel('allgemein'), channel('spiele'), channel('garten-tipps')];
const users = [user('Gärtner'), user('spieler1'), user('anna')];

describe('quickSwitcherResults', () => {
  it.each([
    ['', []],
    ['   ', []],
    ['SPIEL', ['server Spielrunde', 'channel spiele', 'user spieler1']],
    ['garten', ['server Gartenfreunde', 'channel garten-tipps']],
    ['ä', ['user Gärtner']],
    ['nichts', []],
  ])('"%s"', (query, expected) => {
    expect(quickSwitcherResults(query, servers, channels, users).map(label)).toEqual(expected);
  });

  it('stops at twelve, servers first', () => {
    const many = Array.from({ length: 10 }, (_, index) => server(`x${index}`));
    const results = quickSwitcherResults('x', many, [channel('x-a'), channel('x-b')], [user('x-user')]);
    expect(results.map(label)).toEqual([...many.map((entry) => `server ${entry.name}`), 'channel x-a', 'channel x-b']);
  });
});
