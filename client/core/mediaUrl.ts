import { config } from './config';

const absoluteWebAddress = /^https?:\/\//i;

/**
 * A server-relative media path as an address behind the API base URL. An absolute http or https address
 * (the picture a webhook post names) is already where the picture is and stays as it is.
 */
export function mediaUrl(path: string): string {
  return absoluteWebAddress.test(path) ? path : `${config.apiBaseUrl}${path}`;
}
