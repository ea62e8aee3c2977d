// The voice feature's requests to the backend. Each answers the backend's data or rejects with its error.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { Id } from '../core/records';

/** Answer of POST /voice/token: the access token for the channel's room, and the voice server to use if named. */
export interface VoiceTokenAnswer {
  token: string;
  url?: string;
}

export async function requestVoiceToken(channelId: Id): Promise<VoiceTokenAnswer> {
  const { data } = await apiClient.post<Partial<VoiceTokenAnswer> | null>(apiPath`/voice/token`, { channelId });
  if (!data || typeof data.token !== 'string' || data.token === '') {
    throw new Error('Antwort ohne Voice-Token');
  }
  return typeof data.url === 'string' && data.url.trim() !== ''
    ? { token: data.token, url: data.url.trim() }
    : { token: data.token };
}
