/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Origin of the REST API without a trailing slash; default: the serving origin + "/api". */
  readonly VITE_API_BASE_URL?: string;
  /** Address of the gateway; default: the serving origin with ws/wss scheme + "/ws". */
  readonly VITE_GATEWAY_URL?: string;
  /** Address of the voice server; default: the page's host name, wss port 8443 (https) or ws port 7880 (http). */
  readonly VITE_VOICE_URL?: string;
  /** Base address of the GIF service (it answers "/v1/trending" and "/v1/search"); unset: no GIF search. */
  readonly VITE_GIF_API_URL?: string;
  /** The client's key for the GIF service; unset: no GIF search. */
  readonly VITE_GIF_API_KEY?: string;
  /** The line the GIF picker shows under its results, naming the service. */
  readonly VITE_GIF_ATTRIBUTION?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
