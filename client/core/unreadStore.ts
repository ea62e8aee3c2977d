// What the user has not seen yet: unread counters per channel and per conversation, the mentions, and
// what decides whether a message counts: the notification levels, the muted servers and which channels
// belong to which server. The only holder of these facts; the main shell loads and changes them through
// the operations here. Lives in memory only.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { showDesktopNotification } from './desktopNotification';
import type { Id, Message, StoredDirectMessage } from './records';
import { sessionStore } from './sessionStore';
import { isDoNotDisturb, sounds, type SoundPlayer } from './sounds';
import { registerUnreadHooks, type UnreadHooks } from './unreadHooks';

export type NotificationLevel = 'all' | 'mentions' | 'none';

export interface MentionEntry {
  channelId: Id;
  msg: Message;
}

export interface UnreadFields {
  unreadDms: ReadonlyMap<Id, number>;
  unreadChannels: ReadonlyMap<Id, number>;
  mentions: readonly MentionEntry[];
  /** Absent channels count as "all". */
  channelLevels: ReadonlyMap<Id, NotificationLevel>;
  mutedServers: readonly Id[];
  serverChannelIds: ReadonlyMap<Id, readonly Id[]>;
}

export interface UnreadOperations {
  addUnreadDm: (senderId: Id, message: StoredDirectMessage) => void;
  addUnreadChannel: (channelId: Id, message: Message, ownName: string | null) => void;
  addMention: (channelId: Id, message: Message, ownName: string | null) => void;
  clearUnreadDm: (userId: Id) => void;
  clearUnreadChannel: (channelId: Id) => void;
  setChannelLevels: (levels: ReadonlyMap<Id, NotificationLevel>) => void;
  /** One channel's level; "all" removes its entry. */
  setChannelLevel: (channelId: Id, level: NotificationLevel) => void;
  setMutedServers: (servers: readonly Id[]) => void;
  setServerMuted: (serverId: Id, muted: boolean) => void;
  setServerChannelIds: (ids: ReadonlyMap<Id, readonly Id[]>) => void;
  /** A server's channels as just loaded; the other servers keep theirs. */
  listServerChannels: (serverId: Id, channelIds: readonly Id[]) => void;
  /** A channel added during the session, so its server's badge counts it at once. */
  listChannel: (serverId: Id, channelId: Id) => void;
  /** A deleted channel: its counter, mentions and level go, and its server no longer lists it. */
  forgetChannel: (serverId: Id, channelId: Id) => void;
  /** Empties everything; sign-out. */
  reset: () => void;
}

export type UnreadState = UnreadFields & UnreadOperations;

export interface UnreadDeps {
  isDoNotDisturb: () => boolean;
  playMentionBeep: () => void;
  showDesktopNotification: (title: string, body: string) => void;
}

function emptyFields(): UnreadFields {
  return {
    unreadDms: new Map(),
    unreadChannels: new Map(),
    mentions: [],
    channelLevels: new Map(),
    mutedServers: [],
    serverChannelIds: new Map(),
  };
}

/** Whether `content` holds "@" followed by the own name, exactly and anywhere. */
export function mentionsUser(content: string | undefined, ownName: string | null): boolean {
  return Boolean(ownName) && (content ?? '').includes(`@${ownName}`);
}

export function levelOf(fields: Pick<UnreadFields, 'channelLevels'>, channelId: Id): NotificationLevel {
  return fields.channelLevels.get(channelId) ?? 'all';
}

/** A channel is silenced by level "none" or by belonging to a muted server. */
export function isSilenced(
  fields: Pick<UnreadFields, 'channelLevels' | 'mutedServers' | 'serverChannelIds'>,
  channelId: Id,
): boolean {
  if (levelOf(fields, channelId) === 'none') return true;
  return fields.mutedServers.some((serverId) => fields.serverChannelIds.get(serverId)?.includes(channelId) ?? false);
}

/** Whether a message outside the followed channel earns the "notification" sound. */
export function wantsNotificationSound(fields: UnreadFields, channelId: Id, message: Message, ownName: string | null) {
  if (isSilenced(fields, channelId)) return false;
  return levelOf(fields, channelId) !== 'mentions' || mentionsUser(message.content, ownName);
}

function increment(map: ReadonlyMap<Id, number>, key: Id): Map<Id, number> {
  return new Map(map).set(key, (map.get(key) ?? 0) + 1);
}

function without<V>(map: ReadonlyMap<Id, V>, key: Id): ReadonlyMap<Id, V> {
  if (!map.has(key)) return map;
  const next = new Map(map);
  next.delete(key);
  return next;
}

export function createUnreadStore(deps: UnreadDeps): StoreApi<UnreadState> {
  return createStore<UnreadState>()((set, get) => {
    function announceMention(message: Message, ownName: string | null): void {
      deps.playMentionBeep();
      deps.showDesktopNotification(`@${ownName ?? ''} erwähnt`, message.content ?? '');
    }

    return {
      ...emptyFields(),

      addUnreadChannel(channelId, message, ownName) {
        const state = get();
        if (isSilenced(state, channelId)) return;
        const mentioned = mentionsUser(message.content, ownName);
        if (levelOf(state, channelId) === 'mentions' && !mentioned) return;
        set({
          unreadChannels: increment(state.unreadChannels, channelId),
          ...(mentioned ? { mentions: [...state.mentions, { channelId, msg: message }] } : {}),
        });
        if (deps.isDoNotDisturb()) return;
        if (mentioned) announceMention(message, ownName);
        else deps.playMentionBeep();
      },

      addMention(channelId, message, ownName) {
        const state = get();
        if (isSilenced(state, channelId)) return;
        set({
          unreadChannels: increment(state.unreadChannels, channelId),
          mentions: [...state.mentions, { channelId, msg: message }],
        });
        if (!deps.isDoNotDisturb()) announceMention(message, ownName);
      },

      addUnreadDm(senderId, message) {
        set({ unreadDms: increment(get().unreadDms, senderId) });
        if (deps.isDoNotDisturb()) return;
        deps.playMentionBeep();
        deps.showDesktopNotification(`DM von ${message.username || 'Jemand'}`, message.content || 'Neue Nachricht');
      },

      clearUnreadChannel(channelId) {
        const { unreadChannels, mentions } = get();
        const kept = mentions.filter((entry) => entry.channelId !== channelId);
        set({
          unreadChannels: without(unreadChannels, channelId),
          mentions: kept.length === mentions.length ? mentions : kept,
        });
      },

      clearUnreadDm(userId) {
        set({ unreadDms: without(get().unreadDms, userId) });
      },

      setChannelLevels(channelLevels) {
        set({ channelLevels });
      },

      setChannelLevel(channelId, level) {
        const levels = get().channelLevels;
        set({ channelLevels: level === 'all' ? without(levels, channelId) : new Map(levels).set(channelId, level) });
      },

      setMutedServers(mutedServers) {
        set({ mutedServers });
      },

      setServerMuted(serverId, muted) {
        const servers = get().mutedServers;
        if (muted === servers.includes(serverId)) return;
        set({ mutedServers: muted ? [...servers, serverId] : servers.filter((id) => id !== serverId) });
      },

      setServerChannelIds(serverChannelIds) {
        set({ serverChannelIds });
      },

      listServerChannels(serverId, channelIds) {
        set({ serverChannelIds: new Map(get().serverChannelIds).set(serverId, [...channelIds]) });
      },

      listChannel(serverId, channelId) {
        const { serverChannelIds } = get();
        const listed = serverChannelIds.get(serverId) ?? [];
        if (listed.includes(channelId)) return;
        set({ serverChannelIds: new Map(serverChannelIds).set(serverId, [...listed, channelId]) });
      },

      forgetChannel(serverId, channelId) {
        get().clearUnreadChannel(channelId);
        const { channelLevels, serverChannelIds } = get();
        const listed = serverChannelIds.get(serverId);
        set({
          channelLevels: without(channelLevels, channelId),
          serverChannelIds: listed
            ? new Map(serverChannelIds).set(
                serverId,
                listed.filter((id) => id !== channelId),
              )
            : serverChannelIds,
        });
      },

      reset() {
        set(emptyFields());
      },
    };
  });
}

/** The unread state's face towards the gateway store. */
export function gatewayHooksOf(store: StoreApi<UnreadState>, player: Pick<SoundPlayer, GatewaySoundName>): UnreadHooks {
  return {
    addUnreadChannel: (...args) => store.getState().addUnreadChannel(...args),
    addMention: (...args) => store.getState().addMention(...args),
    addUnreadDm: (...args) => store.getState().addUnreadDm(...args),
    clearUnreadChannel: (channelId) => store.getState().clearUnreadChannel(channelId),
    clearUnreadDm: (userId) => store.getState().clearUnreadDm(userId),
    wantsNotificationSound: (channelId, message, ownName) =>
      wantsNotificationSound(store.getState(), channelId, message, ownName),
    playSound: (sound) => player[sound](),
  };
}

type GatewaySoundName = Parameters<UnreadHooks['playSound']>[0];

/** N = every counter of both maps; the window title carries it in front when above 0. */
export function unreadTotal(fields: Pick<UnreadFields, 'unreadDms' | 'unreadChannels'>): number {
  let total = 0;
  for (const count of fields.unreadDms.values()) total += count;
  for (const count of fields.unreadChannels.values()) total += count;
  return total;
}

export function windowTitle(fields: Pick<UnreadFields, 'unreadDms' | 'unreadChannels'>): string {
  const total = unreadTotal(fields);
  return total > 0 ? `(${total}) KESTRUN` : 'KESTRUN';
}

export const unreadStore = createUnreadStore({
  isDoNotDisturb,
  playMentionBeep: sounds.playMentionBeep,
  showDesktopNotification: (title, body) => showDesktopNotification(title, body),
});

/**
 * Connects the page's unread state: the gateway store reports to it and plays its sounds through it,
 * and signing out empties it. The page calls this once at start-up; the returned function undoes it.
 */
export function startUnreadTracking(): () => void {
  const unregister = registerUnreadHooks(gatewayHooksOf(unreadStore, sounds));
  const stopReset = sessionStore.getState().onSignOut(() => unreadStore.getState().reset());
  return () => {
    unregister();
    stopReset();
  };
}

export function useUnreadStore<T>(selector: (state: UnreadState) => T): T {
  return useStore(unreadStore, selector);
}
