import { config } from './config';

/** A server-relative media path as an address behind the API base URL. */
export function mediaUrl(path: string): string {
  return `${config.apiBaseUrl}${path}`;
}
