import type { Channel, Server, User } from '../core/records';

export const QUICK_SWITCHER_LIMIT = 12;

export type SwitcherResult =
  { kind: 'server'; server: Server } | { kind: 'channel'; channel: Channel } | { kind: 'user'; user: User };

/**
 * Case-insensitive substring matches: servers, then the open server's channels, then users, at most 12
 * in that order. A blank query has no results.
 */
export function quickSwitcherResults(
  query: string,
  servers: readonly Server[],
  channels: readonly Channel[],
  users: readonly User[],
): SwitcherResult[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return [];
  const hit = (name: string | undefined) => (name ?? '').toLowerCase().includes(needle);
  const results: SwitcherResult[] = [
    ...servers.filter((server) => hit(server.name)).map((server) => ({ kind: 'server' as const, server })),
    ...channels.filter((channel) => hit(channel.name)).map((channel) => ({ kind: 'channel' as const, channel })),
    ...users.filter((user) => hit(user.username)).map((user) => ({ kind: 'user' as const, user })),
  ];
  return results.slice(0, QUICK_SWITCHER_LIMIT);
}
