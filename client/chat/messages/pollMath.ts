// The numbers a poll card shows: time left, totals and shares.
import { countText } from '../../core/plural';
import type { Poll } from '../../core/records';

/** "Beendet" or "Endet in …" for the time from `now` until `expiresAt`. */
export function pollTimeLeft(expiresAt: string, now: number): string {
  const ms = new Date(expiresAt).getTime() - now;
  if (!(ms > 0)) return 'Beendet';
  const hours = Math.round(ms / 3_600_000);
  if (hours < 1) return `Endet in ${Math.max(1, Math.round(ms / 60_000))} Min.`;
  if (hours < 24) return `Endet in ${hours} Std.`;
  return `Endet in ${countText(Math.round(hours / 24), 'Tag', 'Tagen')}`;
}

export function totalVotes(poll: Poll): number {
  return poll.options.reduce((sum, option) => sum + (option.votes || 0), 0);
}

/** The option's share of all votes in whole percent; 0 while nobody has voted. */
export function voteShare(votes: number, total: number): number {
  return total === 0 ? 0 : Math.round((votes / total) * 100);
}
