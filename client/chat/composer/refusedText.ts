// A message the backend refused (slow mode, rate limit, AutoMod, a timeout, a media-only channel …) comes
// back into the composer. The refusal arrives a moment after the send, so the user may have started the
// next message: then both are kept, the refused text first on its own line, and nothing typed is lost.
import type { RefusedSend } from '../../core/gatewayEvents';

/** The composer text once the refused message is back; the same text when there is nothing to put back. */
export function withRefusedText(composerText: string, refusal: RefusedSend): string {
  // A forum reply is typed in its post's own input, not here.
  if (refusal.refused === undefined || refusal.threadId !== undefined) return composerText;
  const refused = refusal.content ?? '';
  // A message of only an attachment is sent as " "; there is no text to give back.
  if (refused.trim() === '') return composerText;
  if (composerText.trim() === '') return refused;
  if (composerText === refused || composerText.startsWith(`${refused}\n`)) return composerText;
  return `${refused}\n${composerText}`;
}
