// How an event's times read: the calendar tile and the time line in German, and the form's local
// date-time text as the UTC time the backend stores.
import type { IsoTime } from '../core/records';

const MOMENT: Intl.DateTimeFormatOptions = {
  weekday: 'short',
  day: '2-digit',
  month: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
};

/** "🕐 " with the start and, when there is an end, " – " and the end. */
export function timeLine(start: IsoTime, end: IsoTime | null): string {
  const format = (time: IsoTime) => new Date(time).toLocaleString('de-DE', MOMENT);
  return `🕐 ${format(start)}${end ? ` – ${format(end)}` : ''}`;
}

/** The start's month, short and in upper case, and its day of the month. */
export function calendarTile(start: IsoTime): { month: string; day: number } {
  const date = new Date(start);
  return { month: date.toLocaleString('de-DE', { month: 'short' }).toUpperCase(), day: date.getDate() };
}

/** The value of a date-time input, read as local time, in ISO 8601 UTC. */
export function localInputToIso(value: string): IsoTime {
  return new Date(value).toISOString();
}

/** The count as a whole number, whether it came as a number or as its decimal text. */
export function countOf(value: number | string): number {
  const count = typeof value === 'number' ? value : Number.parseInt(value, 10);
  return Number.isFinite(count) ? Math.trunc(count) : 0;
}
