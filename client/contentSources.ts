// The client build names the outside places it talks to (a separate API or gateway, the voice server, the
// GIF service) in "content-sources.json" beside its page; the server that serves the page lets the page's
// content security policy connect there and nowhere else.
import type { Plugin } from 'vite';

/** The build settings that name a place the client connects to. */
const CONNECTING_SETTINGS = ['VITE_API_BASE_URL', 'VITE_GATEWAY_URL', 'VITE_VOICE_URL', 'VITE_GIF_API_URL'] as const;

/** The origins of the settings that hold an absolute address; paths of the serving origin need no entry. */
export function contentOrigins(env: Record<string, string | undefined>): string[] {
  const origins: string[] = [];
  for (const name of CONNECTING_SETTINGS) {
    const value = env[name]?.trim();
    if (!value || !URL.canParse(value)) continue;
    const origin = new URL(value).origin;
    if (origin !== 'null' && !origins.includes(origin)) origins.push(origin);
  }
  return origins;
}

export function contentSources(env: Record<string, string | undefined>): Plugin {
  return {
    name: 'kestrun-content-sources',
    apply: 'build',
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: 'content-sources.json',
        source: `${JSON.stringify({ origins: contentOrigins(env) }, null, 2)}\n`,
      });
    },
  };
}
