// The address outside applications post to. It is pasted into other programs, so it is always absolute,
// even when the build names the API by a path of this origin.
import { apiPath } from '../core/apiPath';
import { config } from '../core/config';
import type { Webhook } from './integrationRequests';

export function absoluteApiBaseUrl(apiBaseUrl = config.apiBaseUrl): string {
  return new URL(apiBaseUrl, window.location.href).href.replace(/\/+$/, '');
}

/** The address, or none once the token is no longer known (the server shows it only when it makes one). */
export function webhookAddress(
  webhook: Pick<Webhook, 'id' | 'token' | 'url'>,
  apiBaseUrl = config.apiBaseUrl,
): string | null {
  if (!webhook.token) return null;
  return webhook.url ?? absoluteApiBaseUrl(apiBaseUrl) + apiPath`/webhooks/${webhook.id}/${webhook.token}`;
}
