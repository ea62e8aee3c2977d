// Build-time settings. A build sets them through the Vite environment variables
// VITE_API_BASE_URL and VITE_GATEWAY_URL; without them the client talks to the origin that served it.

interface Origin {
  protocol: string;
  host: string;
  origin: string;
}

interface BuildEnv {
  VITE_API_BASE_URL?: string | undefined;
  VITE_GATEWAY_URL?: string | undefined;
}

export interface ClientConfig {
  /** Origin of the REST API, without a trailing slash. */
  apiBaseUrl: string;
  /** Address of the real-time gateway. */
  gatewayUrl: string;
}

function withoutTrailingSlash(url: string): string {
  return url.replace(/\/+$/, '');
}

export function resolveConfig(env: BuildEnv, origin: Origin): ClientConfig {
  const apiBaseUrl = env.VITE_API_BASE_URL?.trim();
  const gatewayUrl = env.VITE_GATEWAY_URL?.trim();
  const wsScheme = origin.protocol === 'https:' ? 'wss:' : 'ws:';
  return {
    apiBaseUrl: withoutTrailingSlash(apiBaseUrl || `${origin.origin}/api`),
    gatewayUrl: gatewayUrl || `${wsScheme}//${origin.host}/ws`,
  };
}

export const config: ClientConfig = resolveConfig(import.meta.env, window.location);
