// A server's events: the list, creating and deleting one, and the user's interest. Each answers the
// backend's data or rejects; a refusal carries the backend's German text as `error`.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Id, IsoTime } from '../core/records';

export interface ServerEvent {
  id: Id;
  name: string;
  description: string | null;
  start_time: IsoTime;
  end_time: IsoTime | null;
  /** Empty when the event belongs to no channel. */
  channel_id: Id;
  creator_id: Id;
  /** The backend may send the number as its decimal text. */
  participant_count: number | string;
  /** Whether the signed-in user marked interest; counted in `participant_count`. */
  interested_by_me?: boolean;
}

export interface NewServerEvent {
  name: string;
  description: string;
  start_time: IsoTime;
  end_time: IsoTime | null;
  /** Empty for no channel. */
  channel_id: Id;
}

export async function listEvents(serverId: Id): Promise<ServerEvent[]> {
  return (await apiClient.get<ServerEvent[]>(apiPath`/servers/${serverId}/events`)).data;
}

export async function createEvent(serverId: Id, event: NewServerEvent): Promise<ServerEvent> {
  return (await apiClient.post<ServerEvent>(apiPath`/servers/${serverId}/events`, event)).data;
}

export async function deleteEvent(serverId: Id, eventId: Id): Promise<void> {
  await apiClient.delete(apiPath`/servers/${serverId}/events/${eventId}`);
}

/** Counts the user as interested, or, with `interested` false, no longer. */
export async function setInterest(serverId: Id, eventId: Id, interested: boolean): Promise<void> {
  const path = apiPath`/servers/${serverId}/events/${eventId}/participate`;
  await (interested ? apiClient.post(path) : apiClient.delete(path));
}
