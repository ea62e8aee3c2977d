// Build-time settings. A build sets them through the Vite environment variables
// VITE_API_BASE_URL, VITE_GATEWAY_URL and VITE_VOICE_URL; without them the client talks to the origin
// that served it, and to the voice server on the same host. The GIF search needs VITE_GIF_API_URL and
// VITE_GIF_API_KEY; without both it is switched off. Below its results it shows the service's attribution,
// "Powered by Tenor" unless VITE_GIF_ATTRIBUTION names another line; set blank, it hides the line.

interface Origin {
  protocol: string;
  /** Host name without the port. */
  hostname: string;
  host: string;
  origin: string;
}

/** Port of the voice server behind TLS, and of the plain local one the run script starts. */
export const VOICE_TLS_PORT = 8443;
export const VOICE_LOCAL_PORT = 7880;

interface BuildEnv {
  VITE_API_BASE_URL?: string | undefined;
  VITE_GATEWAY_URL?: string | undefined;
  VITE_VOICE_URL?: string | undefined;
  VITE_GIF_API_URL?: string | undefined;
  VITE_GIF_API_KEY?: string | undefined;
  VITE_GIF_ATTRIBUTION?: string | undefined;
}

/** The attribution line of the GIF service the picker's requests and answers are shaped for. */
export const DEFAULT_GIF_ATTRIBUTION = 'Powered by Tenor';

/** Where the GIF picker searches: the GIF service's base address and the client's key for it. */
export interface GifServiceConfig {
  baseUrl: string;
  key: string;
  /** The line under the results that names the service; empty when the build hides it. */
  attribution: string;
}

export interface ClientConfig {
  /** Origin of the REST API, without a trailing slash. */
  apiBaseUrl: string;
  /** Address of the real-time gateway. */
  gatewayUrl: string;
  /** Address of the voice server, unless a voice token answer names another. */
  voiceUrl: string;
  /** Null when the build names no GIF service. */
  gifService: GifServiceConfig | null;
}

function withoutTrailingSlash(url: string): string {
  return url.replace(/\/+$/, '');
}

/** An IPv6 address needs its brackets back once a port follows it. */
function hostForUrl(hostname: string): string {
  return hostname.includes(':') && !hostname.startsWith('[') ? `[${hostname}]` : hostname;
}

export function resolveConfig(env: BuildEnv, origin: Origin): ClientConfig {
  const apiBaseUrl = env.VITE_API_BASE_URL?.trim();
  const gatewayUrl = env.VITE_GATEWAY_URL?.trim();
  const voiceUrl = env.VITE_VOICE_URL?.trim();
  const gifUrl = env.VITE_GIF_API_URL?.trim();
  const gifKey = env.VITE_GIF_API_KEY?.trim();
  const secure = origin.protocol === 'https:';
  const wsScheme = secure ? 'wss:' : 'ws:';
  return {
    apiBaseUrl: withoutTrailingSlash(apiBaseUrl || `${origin.origin}/api`),
    gatewayUrl: gatewayUrl || `${wsScheme}//${origin.host}/ws`,
    voiceUrl: voiceUrl || `${wsScheme}//${hostForUrl(origin.hostname)}:${secure ? VOICE_TLS_PORT : VOICE_LOCAL_PORT}`,
    gifService:
      gifUrl && gifKey
        ? {
            baseUrl: withoutTrailingSlash(gifUrl),
            key: gifKey,
            attribution: env.VITE_GIF_ATTRIBUTION?.trim() ?? DEFAULT_GIF_ATTRIBUTION,
          }
        : null,
  };
}

export const config: ClientConfig = resolveConfig(import.meta.env, window.location);
