// The question behind the channel level "none": how long the channel stays silent.

export const MUTE_DURATION_PROMPT = [
  'Wie lange stummschalten?',
  '1 = 1 Stunde',
  '2 = 8 Stunden',
  '3 = 24 Stunden',
  '4 = Für immer',
].join('\n');

const HOURS: Readonly<Record<number, number | null>> = { 1: 1, 2: 8, 3: 24, 4: null };

/** `until` for an answer: its leading integer picks 1, 8 or 24 hours; anything else means no end (null). */
export function muteUntil(answer: string, now: Date): string | null {
  const leading = /^\s*([+-]?\d+)/.exec(answer);
  const hours = leading ? HOURS[Number(leading[1])] : null;
  if (hours === undefined || hours === null) return null;
  return new Date(now.getTime() + hours * 3_600_000).toISOString();
}
