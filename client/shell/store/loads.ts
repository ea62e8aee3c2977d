// The shell's background loads. Each lands only while what it was started for is still selected, so a
// slow answer never overwrites the lists of a server opened since. They take the store's set and get
// as plain arguments, which keeps the first script small: the minifier renames them, not property names.
import type { Channel, Id, Server } from '../../core/records';
import { unreadStore } from '../../core/unreadStore';
import * as serverRequests from '../serverRequests';
import * as userRequests from '../userRequests';
import type { ShellGet, ShellSet } from './state';

/** A background load: the answer when it arrives, nothing on failure (the old state stays). */
export async function load<T>(request: () => Promise<T>): Promise<T | null> {
  try {
    return await request();
  } catch {
    return null;
  }
}

export function arrayOr<T>(value: unknown, fallback: T[]): T[] {
  return Array.isArray(value) ? (value as T[]) : fallback;
}

/**
 * The unread counts of every server: its channel ids, loaded one server after another in list order. Each
 * server's ids land as they arrive, so a server or channel added meanwhile keeps its own.
 */
export async function buildServerChannelIds(servers: Server[]): Promise<void> {
  // A failing server is skipped.
  for (const server of servers) {
    const answer = await load(() => serverRequests.serverChannels(server.id));
    if (answer) unreadStore.getState().listServerChannels(server.id, channelIdsOf(answer.channels));
  }
}

function channelIdsOf(channels: unknown): Id[] {
  return arrayOr<Channel>(channels, []).map((channel) => channel.id);
}

/** The selected server's channels and categories; answers the channels, or null when not applied. */
export async function loadChannels(set: ShellSet, get: ShellGet, serverId: Id): Promise<Channel[] | null> {
  const answer = await load(() => serverRequests.serverChannels(serverId));
  // True of the server whether or not it is still open: a server joined or created just now counts too.
  if (answer) unreadStore.getState().listServerChannels(serverId, channelIdsOf(answer.channels));
  if (!answer || get().selectedServer?.id !== serverId) return null;
  const channels = arrayOr<Channel>(answer.channels, []);
  set({ channels, categories: arrayOr(answer.categories, []) });
  return channels;
}

export async function loadMembers(set: ShellSet, get: ShellGet, serverId: Id): Promise<void> {
  const members = await load(() => serverRequests.serverMembers(serverId));
  if (Array.isArray(members) && get().selectedServer?.id === serverId) set({ users: members });
}

export async function loadRoles(set: ShellSet, get: ShellGet, serverId: Id): Promise<void> {
  const roles = await load(() => serverRequests.serverRoles(serverId));
  if (Array.isArray(roles) && get().selectedServer?.id === serverId) set({ roles });
}

export async function loadEmojis(set: ShellSet, get: ShellGet, serverId: Id): Promise<void> {
  const emojis = await load(() => serverRequests.serverEmojis(serverId));
  if (Array.isArray(emojis) && get().selectedServer?.id === serverId) set({ serverEmojis: emojis });
}

export async function loadStickers(set: ShellSet): Promise<void> {
  const stickers = await load(userRequests.availableStickers);
  if (Array.isArray(stickers)) set({ availableStickers: stickers });
}

export async function loadRecentDms(set: ShellSet): Promise<void> {
  const recent = await load(userRequests.recentDms);
  if (Array.isArray(recent)) set({ recentDms: recent });
}
