import { describe, expect, it } from 'vitest';
import { countText, pluralForm } from './plural';

describe('countText', () => {
  it.each([
    [1, 'Minute', 'Minuten', '1 Minute'],
    [2, 'Minute', 'Minuten', '2 Minuten'],
    [0, 'Minute', 'Minuten', '0 Minuten'],
    [1, 'Stunde', 'Stunden', '1 Stunde'],
    [24, 'Stunde', 'Stunden', '24 Stunden'],
    [1, 'Ergebnis', 'Ergebnisse', '1 Ergebnis'],
    [12, 'Ergebnis', 'Ergebnisse', '12 Ergebnisse'],
    [1, 'Mitglied', 'Mitglieder', '1 Mitglied'],
    [1500, 'Mitglied', 'Mitglieder', '1500 Mitglieder'],
    [1.5, 'Stunde', 'Stunden', '1,5 Stunden'],
    [-1, 'Tag', 'Tage', '-1 Tag'],
    [1, 'Tag', 'Tagen', '1 Tag'],
    [3, 'Tag', 'Tagen', '3 Tagen'],
  ])('%d with "%s"/"%s" reads "%s"', (count, singular, plural, expected) => {
    expect(countText(count, singular, plural)).toBe(expected);
  });
});

describe('pluralForm', () => {
  it.each([
    [1, 'tippt'],
    [2, 'tippen'],
    [0, 'tippen'],
  ])('%d takes "%s"', (count, expected) => {
    expect(pluralForm(count, 'tippt', 'tippen')).toBe(expected);
  });
});
