/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Origin of the REST API without a trailing slash; default: the serving origin + "/api". */
  readonly VITE_API_BASE_URL?: string;
  /** Address of the gateway; default: the serving origin with ws/wss scheme + "/ws". */
  readonly VITE_GATEWAY_URL?: string;
  /** Address of the voice server; default: the page's host name, wss port 8443 (https) or ws port 7880 (http). */
  readonly VITE_VOICE_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
