// The address outside applications post to. It is pasted into other programs, so it is always absolute,
// even when the build names the API by a path of this origin.
import { apiPath } from '../core/apiPath';
import { config } from '../core/config';
import type { Webhook } from './integrationRequests';

export function absoluteApiBaseUrl(apiBaseUrl = config.apiBaseUrl): string {
  return new URL(apiBaseUrl, window.location.href).href.replace(/\/+$/, '');
}

export function webhookAddress(webhook: Pick<Webhook, 'id' | 'token'>, apiBaseUrl = config.apiBaseUrl): string {
  return absoluteApiBaseUrl(apiBaseUrl) + apiPath`/webhooks/${webhook.id}/${webhook.token}`;
}
