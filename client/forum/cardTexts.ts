// The texts of a post card that are computed: how long ago it was last active and how many replies it has.
import { countText } from '../core/plural';

const MINUTE_MS = 60_000;

/** "gerade eben", "vor m Min.", "vor h Std." or "vor d Tag(en)"; empty without a time. */
export function formatRelativeTime(timestamp: string | null | undefined, now: number = Date.now()): string {
  if (!timestamp) return '';
  const then = Date.parse(timestamp);
  if (Number.isNaN(then)) return '';
  const minutes = Math.floor((now - then) / MINUTE_MS);
  if (minutes < 1) return 'gerade eben';
  if (minutes < 60) return `vor ${minutes} Min.`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `vor ${hours} Std.`;
  const days = Math.floor(hours / 24);
  return `vor ${countText(days, 'Tag', 'Tagen')}`;
}

/** The reply count with its noun: "1 Antwort", otherwise "n Antworten". */
export function replyCountText(count: number): string {
  return countText(count, 'Antwort', 'Antworten');
}
