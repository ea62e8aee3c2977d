// The member list's requests: roles given and taken, kicks, bans and timeouts. Each resolves when the
// backend has agreed or rejects with its error.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Id } from '../core/records';

export async function giveRole(serverId: Id, userId: Id, roleId: Id): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/members/${userId}/roles/${roleId}`);
}

export async function takeRole(serverId: Id, userId: Id, roleId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/members/${userId}/roles/${roleId}`);
}

export async function kickMember(serverId: Id, userId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/members/${userId}`);
}

/** A ban without a reason. */
export async function banMember(serverId: Id, userId: Id): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/bans/${userId}`, {});
}

/** Times the member out for `durationMinutes`; 0 ends a running timeout. */
export async function timeoutMember(serverId: Id, userId: Id, durationMinutes: number): Promise<void> {
  await apiClient.post(apiPath`/servers/${serverId}/members/${userId}/timeout`, { durationMinutes });
}
