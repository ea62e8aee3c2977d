import type { Server } from '../core/records';

/** The web app's address; the shell runs on it, so the page's origin is the default. */
export function webAppUrl(): string {
  const configured = (import.meta.env.VITE_WEB_APP_URL as string | undefined)?.trim();
  return (configured || window.location.origin).replace(/\/+$/, '');
}

export function inviteLink(server: Pick<Server, 'invite_code'>): string {
  return `${webAppUrl()}/invite/${server.invite_code ?? ''}`;
}

export async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // A page without clipboard access copies nothing.
  }
}
