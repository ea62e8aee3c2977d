import { expect, it } from 'vitest';
import { CHANNEL_KINDS, newChannelBody, type ChannelKindKey } from './channelKinds';
import { dashChannelSpaces, normaliseChannelName } from './channelName';
import { SLOWMODE_CHOICES, slowmodeChoicesWith, slowmodeLabel } from './slowmodeChoices';

it('offers the five kinds in their order with icon, title and description', () => {
  expect(CHANNEL_KINDS.map(({ key, icon, title, description }) => [key, icon, title, description])).toEqual([
    ['text', '#', 'Text', 'Schreiben, Bilder & Dateien teilen'],
    ['voice', '🔊', 'Voice', 'Sprachchat mit Bildschirmübertragung'],
    ['announcement', '📢', 'Ankündigung', 'Nur Admins können schreiben'],
    ['media', '🖼️', 'Nur Medien', 'Nachrichten brauchen Bild/Video'],
    ['forum', '📋', 'Forum', 'Themen-Posts mit Tags und Antworten'],
  ]);
});

it.each<[ChannelKindKey, string, boolean, boolean]>([
  ['text', 'text', false, false],
  ['voice', 'voice', false, false],
  ['announcement', 'text', true, false],
  ['media', 'text', false, true],
  ['forum', 'forum', false, false],
])('creates a channel of kind %s as type %s (announcement %s, media only %s)', (key, type, announcement, media) => {
  expect(newChannelBody('  Neuer Kanal ', key, 'k-1')).toEqual({
    name: 'Neuer-Kanal',
    type,
    category_id: 'k-1',
    is_announcement: announcement,
    media_only: media,
  });
});

it.each([
  [0, 'Deaktiviert'],
  [5, '5 Sekunden'],
  [30, '30 Sekunden'],
  [60, '1 Minute'],
  [120, '2 Minuten'],
  [1800, '30 Minuten'],
  [3600, '1 Stunde'],
  [21600, '6 Stunden'],
])('slowmode %i reads "%s"', (seconds, label) => {
  expect(slowmodeLabel(seconds)).toBe(label);
});

it('offers the slowmode choices in ascending order and keeps a value of its own among them', () => {
  expect(SLOWMODE_CHOICES).toEqual([0, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 21600]);
  expect(slowmodeChoicesWith(3600)).toEqual(SLOWMODE_CHOICES);
  expect(slowmodeChoicesWith(45)).toEqual([0, 5, 10, 15, 30, 45, 60, 120, 300, 600, 900, 1800, 3600, 7200, 21600]);
});

it.each([
  ['Allgemein Chat', 'allgemein-chat'],
  ['Neue  Ideen\tund\nmehr', 'neue-ideen-und-mehr'],
  [' Über ', '-über-'],
  ['schon-gut', 'schon-gut'],
  ['a- b', 'a-b'],
  ['a -b', 'a--b'],
  ['geschützter\u00a0Raum', 'geschützter-raum'],
])('the settings write "%s" as "%s"', (typed, written) => {
  expect(normaliseChannelName(typed)).toBe(written);
});

it('writes a run of spaces typed one key at a time as one "-", as the backend stores it', () => {
  let field = '';
  for (const key of 'Neue   Ideen  ') field = normaliseChannelName(field + key);
  expect(field).toBe('neue-ideen-');
  // Creating keeps the letter case; the backend applies the same rule to what it is sent.
  expect(dashChannelSpaces('rund   um\t die Uhr')).toBe('rund-um-die-Uhr');
  expect(newChannelBody('  Neue  Ideen  ', 'text', null).name).toBe('Neue-Ideen');
});
