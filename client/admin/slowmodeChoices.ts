// The pauses a text channel's slowmode offers, in seconds, and how each reads.
import { countText } from '../core/plural';

export const SLOWMODE_CHOICES: readonly number[] = [0, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 21600];

/** "Deaktiviert" for 0, else the pause in its largest whole unit: "1 Minute" for 60. */
export function slowmodeLabel(seconds: number): string {
  if (seconds <= 0) return 'Deaktiviert';
  if (seconds < 60) return countText(seconds, 'Sekunde', 'Sekunden');
  if (seconds < 3600) return countText(seconds / 60, 'Minute', 'Minuten');
  return countText(seconds / 3600, 'Stunde', 'Stunden');
}

/** The choices, with a channel's own value that is not among them kept as one more. */
export function slowmodeChoicesWith(current: number): number[] {
  return SLOWMODE_CHOICES.includes(current)
    ? [...SLOWMODE_CHOICES]
    : [...SLOWMODE_CHOICES, current].sort((a, b) => a - b);
}
