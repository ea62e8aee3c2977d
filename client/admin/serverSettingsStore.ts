// The state of one open server settings dialog. Each opening creates its own store; closing drops it,
// and with it every tab's state. Every request that fails leaves the state as it was: the dialog shows
// no errors, and refusals for missing rights arrive the same way.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { NEW_ROLE_PERMISSIONS } from '../core/permissions';
import type { Ban, Id, Role, Server } from '../core/records';
import { isEveryoneRole, NEW_ROLE_COLOR } from '../core/roles';
import { freshIconPreview, iconPathOf } from './iconPreview';
import { withRoleHeld } from './memberRoleIds';
import { orderedRoles, roleListAfterDrop, withoutRole, withRole } from './roleList';
import * as requests from './serverSettingsRequests';
import { FIRST_SERVER_SETTINGS_TAB, type ServerSettingsTabId } from './serverSettingsTabs';

export type BannerHeight = NonNullable<Server['banner_height']>;

/** How long "✓ Gespeichert!" stays. */
export const SAVED_FLAG_MS = 2000;

export const NEW_ROLE_NAME = 'Neue Rolle';

/** What the dialog reports to the shell. */
export interface ServerSettingsCallbacks {
  onUpdate: (server: Server) => void;
  onRefresh: () => void;
}

export interface ServerSettingsFields {
  tab: ServerSettingsTabId;
  name: string;
  description: string;
  /** The icon path the preview shows, or null for the server's initial. */
  iconPreview: string | null;
  /** The banner path the strip shows. */
  banner: string | null;
  bannerHeight: BannerHeight;
  saving: boolean;
  /** Shows "✓ Gespeichert!" after a save, for `SAVED_FLAG_MS`. */
  saved: boolean;
  roles: Role[];
  selectedRoleId: Id | null;
  /** A copy of the role being edited; nothing is sent before it is saved. */
  editingRole: Role | null;
  draggedRoleId: Id | null;
  dragOverRoleId: Id | null;
  selectedMemberId: Id | null;
  /** Each selected member's role ids, filled member by member. */
  memberRoleIds: Record<Id, Id[]>;
  bans: Ban[];
}

export interface ServerSettingsOperations {
  openTab: (tab: ServerSettingsTabId) => void;
  setName: (name: string) => void;
  setDescription: (description: string) => void;
  setBannerHeight: (height: BannerHeight) => void;
  saveOverview: (callbacks: ServerSettingsCallbacks) => Promise<void>;
  uploadIcon: (file: File, server: Server, callbacks: ServerSettingsCallbacks) => Promise<void>;
  uploadBanner: (file: File, server: Server, callbacks: ServerSettingsCallbacks) => Promise<void>;

  loadRoles: () => Promise<void>;
  /** Selects the role and starts editing a copy of it. */
  selectRole: (role: Role) => void;
  editRole: (change: Partial<Omit<Role, 'id'>>) => void;
  cancelEdit: () => void;
  saveRole: () => Promise<void>;
  createRole: () => Promise<void>;
  deleteRole: (roleId: Id) => Promise<void>;
  startDrag: (roleId: Id) => void;
  dragOver: (roleId: Id) => void;
  dragLeave: (roleId: Id) => void;
  endDrag: () => void;
  dropOn: (targetId: Id) => Promise<void>;

  /** Selects the member and loads its role ids. */
  selectMember: (userId: Id) => Promise<void>;
  toggleMemberRole: (userId: Id, roleId: Id) => Promise<void>;
  kick: (userId: Id) => Promise<void>;
  ban: (userId: Id) => Promise<void>;

  loadBans: () => Promise<void>;
  unban: (userId: Id) => Promise<void>;

  toggleVisibility: (server: Server, callbacks: ServerSettingsCallbacks) => Promise<void>;
  /** Resolves true once the server is deleted. */
  deleteServer: () => Promise<boolean>;

  /** Stops the saved flag's timer when the dialog goes. */
  dispose: () => void;
}

export type ServerSettingsState = ServerSettingsFields & ServerSettingsOperations;
export type ServerSettingsStore = StoreApi<ServerSettingsState>;

export function initialServerSettings(server: Server): ServerSettingsFields {
  return {
    tab: FIRST_SERVER_SETTINGS_TAB,
    name: server.name,
    description: server.description ?? '',
    iconPreview: server.icon ?? null,
    banner: server.banner ?? null,
    bannerHeight: server.banner_height ?? 60,
    saving: false,
    saved: false,
    roles: [],
    selectedRoleId: null,
    editingRole: null,
    draggedRoleId: null,
    dragOverRoleId: null,
    selectedMemberId: null,
    memberRoleIds: {},
    bans: [],
  };
}

export function createServerSettingsStore(server: Server, now: () => number = Date.now): ServerSettingsStore {
  const serverId = server.id;
  let savedTimer: ReturnType<typeof setTimeout> | undefined;

  return createStore<ServerSettingsState>()((set, get) => {
    function flagSaved() {
      clearTimeout(savedTimer);
      set({ saved: true });
      savedTimer = setTimeout(() => set({ saved: false }), SAVED_FLAG_MS);
    }

    return {
      ...initialServerSettings(server),

      openTab: (tab) => set({ tab }),
      setName: (name) => set({ name }),
      setDescription: (description) => set({ description }),
      setBannerHeight: (bannerHeight) => set({ bannerHeight }),

      async saveOverview({ onUpdate }) {
        const { name, description, bannerHeight } = get();
        set({ saving: true });
        try {
          const stored = await requests.saveServer(serverId, { name, description, banner_height: bannerHeight });
          const preview = get().iconPreview;
          onUpdate({ ...stored, icon: preview ? iconPathOf(preview) : stored.icon });
          flagSaved();
        } catch (error) {
          console.error(error);
        } finally {
          set({ saving: false });
        }
      },

      async uploadIcon(file, current, { onUpdate, onRefresh }) {
        console.log('Uploading icon:', file.name);
        try {
          const answer = await requests.uploadServerIcon(serverId, file);
          console.log('Icon uploaded:', answer);
          set({ iconPreview: freshIconPreview(answer.icon, now()) });
          onUpdate({ ...current, icon: answer.icon });
          onRefresh();
        } catch (error) {
          console.error('Icon upload error:', error);
        }
      },

      async uploadBanner(file, current, { onUpdate }) {
        try {
          const answer = await requests.uploadServerBanner(serverId, file);
          set({ banner: answer.banner });
          onUpdate({ ...current, banner: answer.banner });
        } catch (error) {
          console.error('Banner upload error:', error);
        }
      },

      async loadRoles() {
        try {
          const roles = await requests.fetchRoles(serverId);
          set({ roles, selectedRoleId: roles[0]?.id ?? null });
        } catch (error) {
          console.error(error);
        }
      },

      selectRole: (role) => set({ selectedRoleId: role.id, editingRole: { ...role } }),

      editRole(change) {
        const editing = get().editingRole;
        if (editing) set({ editingRole: { ...editing, ...change } });
      },

      cancelEdit: () => set({ editingRole: null }),

      async saveRole() {
        const editing = get().editingRole;
        if (!editing) return;
        try {
          const stored = await requests.saveRole(serverId, editing);
          set({ roles: withRole(get().roles, stored), selectedRoleId: stored.id, editingRole: null });
          flagSaved();
        } catch (error) {
          console.error(error);
        }
      },

      async createRole() {
        try {
          const created = await requests.createRole(serverId, {
            name: NEW_ROLE_NAME,
            color: NEW_ROLE_COLOR,
            permissions: NEW_ROLE_PERMISSIONS,
          });
          set({ roles: [...get().roles, created], selectedRoleId: created.id, editingRole: { ...created } });
        } catch (error) {
          console.error(error);
        }
      },

      async deleteRole(roleId) {
        const role = get().roles.find((entry) => entry.id === roleId);
        if (!role || isEveryoneRole(role)) return;
        try {
          await requests.deleteRole(serverId, roleId);
          // The selection goes to the role that stood first before the deletion.
          const before = get().roles;
          set({ roles: withoutRole(before, roleId), selectedRoleId: before[0]?.id ?? null, editingRole: null });
        } catch (error) {
          console.error(error);
        }
      },

      startDrag: (draggedRoleId) => set({ draggedRoleId }),
      dragOver(roleId) {
        const { draggedRoleId, dragOverRoleId } = get();
        if (draggedRoleId && draggedRoleId !== roleId && dragOverRoleId !== roleId) set({ dragOverRoleId: roleId });
      },
      dragLeave(roleId) {
        if (get().dragOverRoleId === roleId) set({ dragOverRoleId: null });
      },
      endDrag: () => set({ draggedRoleId: null, dragOverRoleId: null }),

      async dropOn(targetId) {
        const { draggedRoleId, roles } = get();
        set({ draggedRoleId: null, dragOverRoleId: null });
        if (!draggedRoleId) return;
        const reordered = roleListAfterDrop(roles, draggedRoleId, targetId);
        if (!reordered) return;
        // The new order stays on screen even when the backend refuses it.
        set({ roles: reordered });
        try {
          await requests.reorderRoles(
            serverId,
            orderedRoles(reordered).map((role) => role.id),
          );
        } catch (error) {
          console.error(error);
        }
      },

      async selectMember(userId) {
        set({ selectedMemberId: userId });
        try {
          const ids = await requests.fetchMemberRoleIds(serverId, userId);
          set({ memberRoleIds: { ...get().memberRoleIds, [userId]: ids } });
        } catch (error) {
          console.error(error);
        }
      },

      async toggleMemberRole(userId, roleId) {
        const held = get().memberRoleIds[userId]?.includes(roleId) ?? false;
        try {
          if (held) await requests.takeRole(serverId, userId, roleId);
          else await requests.giveRole(serverId, userId, roleId);
          const ids = get().memberRoleIds[userId] ?? [];
          set({ memberRoleIds: { ...get().memberRoleIds, [userId]: withRoleHeld(ids, roleId, !held) } });
        } catch (error) {
          console.error(error);
        }
      },

      async kick(userId) {
        try {
          await requests.kickMember(serverId, userId);
          set({ selectedMemberId: null });
        } catch (error) {
          console.error(error);
        }
      },

      async ban(userId) {
        try {
          await requests.banMember(serverId, userId, '');
          set({ selectedMemberId: null });
        } catch (error) {
          console.error(error);
        }
      },

      async loadBans() {
        try {
          set({ bans: await requests.fetchBans(serverId) });
        } catch (error) {
          console.error(error);
        }
      },

      async unban(userId) {
        try {
          await requests.unbanMember(serverId, userId);
          set({ bans: get().bans.filter((entry) => entry.user_id !== userId) });
        } catch (error) {
          console.error(error);
        }
      },

      async toggleVisibility(current, { onUpdate }) {
        const isPublic = !current.is_public;
        try {
          await requests.setServerVisibility(serverId, isPublic);
          onUpdate({ ...current, is_public: isPublic });
        } catch (error) {
          console.error(error);
        }
      },

      async deleteServer() {
        try {
          await requests.deleteServer(serverId);
          return true;
        } catch (error) {
          console.error(error);
          return false;
        }
      },

      dispose: () => clearTimeout(savedTimer),
    };
  });
}
