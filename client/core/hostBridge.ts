// The desktop host's bridge. Inside the host it exists before any page script runs; in a browser it is
// absent, and every host feature is skipped.

/** What a listener receives for each event the host sends. */
export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => void;

export interface HostBridge {
  /** Runs a host command; resolves with its JSON result or rejects with its error text. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** Registers a listener for a host event; resolves with the function that removes it again. */
  listen<T = unknown>(event: string, handler: (event: HostEvent<T>) => void): Promise<UnlistenFn>;
  /** The host's version text. */
  version(): Promise<string>;
}

declare global {
  interface Window {
    __HOST_BRIDGE__?: HostBridge;
  }
}

/** The bridge when the page runs inside the desktop host, otherwise undefined. */
export function hostBridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__HOST_BRIDGE__;
}
