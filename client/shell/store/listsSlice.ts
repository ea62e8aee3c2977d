// What the signed-in client has loaded: servers, users, the open server's channels, emojis, roles and
// stickers, the recent conversations, friends and bookmarks.
import { gatewayStore } from '../../core/gatewayStore';
import type { Id } from '../../core/records';
import { unreadStore } from '../../core/unreadStore';
import * as friendRequests from '../friendRequests';
import * as serverRequests from '../serverRequests';
import * as userRequests from '../userRequests';
import { arrayOr, buildServerChannelIds, load, loadMembers, loadRecentDms, loadStickers } from './loads';
import type { ListFields, ListOperations, ShellGet, ShellSet } from './state';

export function initialListFields(): ListFields {
  return {
    servers: [],
    users: [],
    categories: [],
    channels: [],
    serverEmojis: [],
    roles: [],
    availableStickers: [],
    recentDms: [],
    friends: [],
    bookmarks: [],
  };
}

function replaceOrAppend<T extends { id: Id }>(list: readonly T[], entry: T): T[] {
  const index = list.findIndex((held) => String(held.id) === String(entry.id));
  if (index < 0) return [...list, entry];
  const next = [...list];
  next[index] = entry;
  return next;
}

export function createListsSlice(set: ShellSet, get: ShellGet): ListFields & ListOperations {
  return {
    ...initialListFields(),

    startUp(token) {
      gatewayStore.getState().connect(token);
      void get()
        .reloadServers()
        .then(() => buildServerChannelIds(get().servers));
      get().reloadUsers();
      void get().reloadBookmarks();
      void load(serverRequests.listMutes).then((mutes) => {
        if (!mutes) return;
        const levels = new Map<Id, 'mentions' | 'none'>();
        for (const entry of arrayOr<NonNullable<serverRequests.MutesAnswer['channels']>[number]>(mutes.channels, [])) {
          if (entry.level === 'mentions' || entry.level === 'none') levels.set(entry.channel_id, entry.level);
        }
        unreadStore.getState().setChannelLevels(levels);
        unreadStore.getState().setMutedServers(arrayOr<Id>(mutes.servers, []));
      });
      void loadRecentDms(set);
      void loadStickers(set);
    },

    async reloadServers() {
      const servers = await load(serverRequests.listServers);
      if (Array.isArray(servers)) set({ servers });
    },

    async reloadBookmarks() {
      const bookmarks = await load(userRequests.listBookmarks);
      if (Array.isArray(bookmarks)) set({ bookmarks });
    },

    reloadUsers() {
      void load(userRequests.listUsers).then((users) => {
        // The selected server's member list is not replaced by the list of all users.
        if (Array.isArray(users) && get().selectedServer === null) set({ users });
      });
    },

    filterUsers(text) {
      if (text === '') get().reloadUsers();
      else {
        // As the conversation lists match names; written out here so their helpers load with them.
        const needle = text.toLowerCase();
        set({ users: get().users.filter((user) => user.username.toLowerCase().includes(needle)) });
      }
    },

    async reloadFriends() {
      const friends = await load(friendRequests.listFriends);
      if (Array.isArray(friends)) set({ friends });
    },

    reloadMembers() {
      const server = get().selectedServer;
      if (server) void loadMembers(set, get, server.id);
    },

    replaceChannels(channels) {
      set({ channels });
    },

    replaceCategories(categories) {
      set({ categories });
    },

    addChannel(channel) {
      set({ channels: replaceOrAppend(get().channels, channel) });
      unreadStore.getState().listChannel(channel.server_id, channel.id);
    },

    addCategory(category) {
      set({ categories: replaceOrAppend(get().categories, category) });
    },

    mergeServer(change) {
      const { servers, selectedServer } = get();
      set({
        servers: servers.map((server) => (server.id === change.id ? { ...server, ...change } : server)),
        selectedServer: selectedServer?.id === change.id ? { ...selectedServer, ...change } : selectedServer,
      });
    },

    updateChannel(change) {
      const { channels, selectedChannel } = get();
      set({
        channels: channels.map((channel) => (channel.id === change.id ? { ...channel, ...change } : channel)),
        selectedChannel: selectedChannel?.id === change.id ? { ...selectedChannel, ...change } : selectedChannel,
      });
    },
  };
}
