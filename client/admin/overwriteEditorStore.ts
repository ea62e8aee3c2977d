// The state of one open permission overwrite editor: the channels it may choose from, the chosen channel
// and role, and the chosen channel's overwrites as edited so far. Each mounted editor has its own store,
// so the edits are gone when it closes.
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { Channel, Id, Role } from '../core/records';
import { isEveryoneRole } from '../core/roles';
import { channelOverwrites, listServerChannels, saveOverwrite, type OverwriteBits } from './channelRequests';
import { withOverwriteState, type OverwriteState } from './overwriteState';

/** How far the chosen channel's overwrites are: edits and saving wait for "loaded". */
export type OverwriteLoad = 'none' | 'loading' | 'loaded' | 'failed';

export interface OverwriteEditorState {
  /** The server's channels; only an editor without a fixed channel loads them. */
  channels: Channel[];
  channelId: Id | null;
  roleId: Id | null;
  /** The chosen channel's overwrites by role id, with the unsaved edits. */
  overwrites: Record<Id, OverwriteBits>;
  load: OverwriteLoad;
  saving: boolean;
  /** Loads the server's channels and chooses the first one. */
  loadChannels: () => Promise<void>;
  /** Chooses a channel and loads its overwrites, dropping every unsaved edit. */
  selectChannel: (channelId: Id) => Promise<void>;
  /** Chooses a role; the edits of the others stay. */
  selectRole: (roleId: Id) => void;
  /** Puts one bit of the chosen role into a state, in the editor only. */
  setBitState: (bit: number, state: OverwriteState) => void;
  /** Stores the chosen role's overwrite in the chosen channel. */
  save: () => Promise<void>;
}

export type OverwriteEditorStore = StoreApi<OverwriteEditorState>;

/** The role an editor fixed to one channel starts with: the first that is not the everyone role. */
export function firstEditedRole(roles: readonly Role[]): Role | undefined {
  return roles.find((role) => !isEveryoneRole(role)) ?? roles[0];
}

export function createOverwriteEditorStore(serverId: Id): OverwriteEditorStore {
  // Counts the overwrite loads, so an answer for a channel chosen earlier never lands in a later one's map.
  let loads = 0;

  const store = createStore<OverwriteEditorState>()((set, get) => ({
    channels: [],
    channelId: null,
    roleId: null,
    overwrites: {},
    load: 'none',
    saving: false,

    async loadChannels() {
      try {
        const { channels } = await listServerChannels(serverId);
        set({ channels });
        const first = channels[0];
        if (first && get().channelId === null) await get().selectChannel(first.id);
      } catch (error) {
        // The channel column stays empty; nothing can be edited without a channel.
        console.warn('[Kanal-Rechte] Kanäle nicht geladen:', error);
      }
    },

    async selectChannel(channelId) {
      if (get().channelId === channelId) return;
      const ticket = ++loads;
      set({ channelId, overwrites: {}, load: 'loading' });
      try {
        const list = await channelOverwrites(channelId);
        if (ticket !== loads) return;
        const overwrites: Record<Id, OverwriteBits> = {};
        for (const { role_id, allow, deny } of list) overwrites[role_id] = { allow: allow ?? 0, deny: deny ?? 0 };
        set({ overwrites, load: 'loaded' });
      } catch (error) {
        if (ticket !== loads) return;
        set({ overwrites: {}, load: 'failed' });
        console.warn('[Kanal-Rechte] Überschreibungen nicht geladen:', error);
      }
    },

    selectRole(roleId) {
      set({ roleId });
    },

    setBitState(bit, state) {
      const { roleId, overwrites, load } = get();
      if (roleId === null || load !== 'loaded') return;
      set({ overwrites: { ...overwrites, [roleId]: withOverwriteState(overwrites[roleId], bit, state) } });
    },

    async save() {
      const { channelId, roleId, overwrites, load, saving } = get();
      if (channelId === null || roleId === null || load !== 'loaded' || saving) return;
      set({ saving: true });
      try {
        await saveOverwrite(channelId, roleId, overwrites[roleId] ?? { allow: 0, deny: 0 });
      } catch (error) {
        // A failed save shows nothing; the edits stay so that it can be tried again.
        console.warn('[Kanal-Rechte] Speichern fehlgeschlagen:', error);
      } finally {
        set({ saving: false });
      }
    },
  }));
  return store;
}
