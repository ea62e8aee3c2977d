// The server settings' requests: the server itself, its roles and their order, members' roles, kicks,
// bans and visibility. Each resolves with the backend's answer or rejects with its error.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Ban, Id, MediaPath, Role, Server } from '../core/records';

/** The fields the overview saves. */
export interface ServerOverview {
  name: string;
  description: string;
  banner_height: NonNullable<Server['banner_height']>;
}

/** What a new role starts with. */
export interface NewRole {
  name: string;
  color: string;
  permissions: number;
}

export async function saveServer(serverId: Id, overview: ServerOverview): Promise<Server> {
  const answer = await apiClient.patch<Server>(apiPath`/servers/${serverId}`, overview);
  return answer.data;
}

/** Uploads the picture as the multipart field "icon" and resolves its stored path. */
/** Resolves the server with its new invite code; links with the old one lead nowhere from then on. */
export async function renewInviteCode(serverId: Id): Promise<Server> {
  return (await apiClient.post<Server>(apiPath`/servers/${serverId}/invite-code`)).data;
}

export async function uploadServerIcon(serverId: Id, file: File): Promise<{ icon: MediaPath }> {
  const form = new FormData();
  form.append('icon', file);
  const answer = await apiClient.post<{ icon: MediaPath }>(apiPath`/upload/server-icon/${serverId}`, form);
  return answer.data;
}

/** Uploads the picture as the multipart field "banner" and resolves its stored path. */
export async function uploadServerBanner(serverId: Id, file: File): Promise<{ banner: MediaPath }> {
  const form = new FormData();
  form.append('banner', file);
  const answer = await apiClient.post<{ banner: MediaPath }>(apiPath`/upload/server-banner/${serverId}`, form);
  return answer.data;
}

export async function setServerVisibility(serverId: Id, isPublic: boolean): Promise<void> {
  await apiClient.patch(apiPath`/servers/${serverId}/visibility`, { is_public: isPublic });
}

export async function deleteServer(serverId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}`);
}

/** All roles of the server, highest first. */
export async function fetchRoles(serverId: Id): Promise<Role[]> {
  const answer = await apiClient.get<Role[]>(apiPath`/servers/${serverId}/roles`);
  return answer.data;
}

export async function createRole(serverId: Id, role: NewRole): Promise<Role> {
  const answer = await apiClient.post<Role>(apiPath`/servers/${serverId}/roles`, role);
  return answer.data;
}

/** Sends the whole edited role and resolves the stored one. */
export async function saveRole(serverId: Id, role: Role): Promise<Role> {
  const answer = await apiClient.patch<Role>(apiPath`/servers/${serverId}/roles/${role.id}`, role);
  return answer.data;
}

export async function deleteRole(serverId: Id, roleId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/roles/${roleId}`);
}

/** The roles other than the everyone role, highest first. */
export async function reorderRoles(serverId: Id, roleIds: Id[]): Promise<void> {
  await apiClient.patch(apiPath`/servers/${serverId}/roles/reorder`, { roleIds });
}

/** The ids of the member's roles. */
export async function fetchMemberRoleIds(serverId: Id, userId: Id): Promise<Id[]> {
  const answer = await apiClient.get<Role[]>(apiPath`/servers/${serverId}/members/${userId}/roles`);
  return answer.data.map((role) => role.id);
}

export async function giveRole(serverId: Id, userId: Id, roleId: Id): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/members/${userId}/roles/${roleId}`);
}

export async function takeRole(serverId: Id, userId: Id, roleId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/members/${userId}/roles/${roleId}`);
}

export async function kickMember(serverId: Id, userId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/members/${userId}`);
}

/** The members tab has no field for a reason and sends an empty one. */
export async function banMember(serverId: Id, userId: Id, reason: string): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/bans/${userId}`, { reason });
}

export async function fetchBans(serverId: Id): Promise<Ban[]> {
  const answer = await apiClient.get<Ban[]>(apiPath`/servers/${serverId}/bans`);
  return answer.data;
}

export async function unbanMember(serverId: Id, userId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/bans/${userId}`);
}
