// Counts in German texts: the noun (or verb) takes its singular form for exactly one and its plural form
// for every other number, zero and fractions included ("0 Minuten", "1,5 Stunden").

/** The form that goes with `count`: `singular` for one (or minus one), else `plural`. */
export function pluralForm(count: number, singular: string, plural: string): string {
  return Math.abs(count) === 1 ? singular : plural;
}

/** The count with its noun: "1 Minute", "5 Minuten". */
export function countText(count: number, singular: string, plural: string): string {
  return `${count.toLocaleString('de-DE', { useGrouping: false })} ${pluralForm(count, singular, plural)}`;
}
