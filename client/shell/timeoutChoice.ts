// The question behind "⏱️ Timeout": how long the member stays silent.

export const TIMEOUT_PROMPT = [
  'Timeout-Dauer wählen:',
  '1 = 5 Minuten',
  '2 = 10 Minuten',
  '3 = 1 Stunde',
  '4 = 1 Tag',
  '5 = 1 Woche',
].join('\n');

const MINUTES: Readonly<Record<number, number>> = { 1: 5, 2: 10, 3: 60, 4: 1440, 5: 10080 };

/** The minutes an answer picks by its leading integer, 1 to 5; null for any other answer. */
export function timeoutMinutes(answer: string): number | null {
  const leading = /^\s*([+-]?\d+)/.exec(answer);
  if (!leading) return null;
  return MINUTES[Number(leading[1])] ?? null;
}
