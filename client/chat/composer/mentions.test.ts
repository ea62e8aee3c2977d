import { describe, expect, it } from 'vitest';
import type { Role } from '../../core/records';
import { applyMention, mentionQuery, mentionSuggestions, type MentionUser } from './mentions';

const user = (username: string): MentionUser => ({ id: `u-${username}`, username });
const role = (name: string, mentionable = true): Role => ({
  id: `r-${name}`,
  name,
  color: '#ff0000',
  position: 1,
  mentionable,
});

const labels = (query: string, users: MentionUser[], roles: Role[]) =>
  mentionSuggestions(query, users, roles).map((entry) =>
    entry.kind === 'member' ? entry.user.username : `&${entry.role.name}`,
  );

describe('mention query', () => {
  it.each([
    ['@', ''],
    ['hallo @', ''],
    ['hallo @an', 'an'],
    ['@Anna_2', 'Anna_2'],
    ['mail@an', 'an'],
    ['@anna ', null],
    ['@anna.', null],
    ['@änne', null],
    ['hallo', null],
    ['', null],
  ])('before the caret %j the query is %j', (text, expected) => {
    expect(mentionQuery(text)).toBe(expected);
  });
});

describe('mention suggestions', () => {
  it('lists the first six members and the first four mentionable roles starting with the query, in any case', () => {
    const users = ['Anna', 'andreas', 'ANTON', 'Bert', 'anke', 'Antje', 'Andi', 'anja', 'Carl'].map(user);
    const roles = [
      role('Anfänger'),
      role('Ansager', false),
      role('Admins'),
      role('Anwälte'),
      role('annalen'),
      role('Antreiber'),
      role('Zuschauer'),
    ];
    expect(labels('an', users, roles)).toEqual([
      'Anna',
      'andreas',
      'ANTON',
      'anke',
      'Antje',
      'Andi',
      '&Anfänger',
      '&Anwälte',
      '&annalen',
      '&Antreiber',
    ]);
  });

  it('an empty query offers everyone up to the limits; the everyone role is never offered', () => {
    const roles = [role('everyone'), role('Mods')];
    expect(labels('', [user('Bert'), user('carl')], roles)).toEqual(['Bert', 'carl', '&Mods']);
    expect(labels('ev', [], [role('everyone'), role('Everyone')])).toEqual(['&Everyone']);
  });

  it('no match gives an empty list', () => {
    expect(labels('zz', [user('Anna')], [role('Admins')])).toEqual([]);
  });
});

describe('taking a mention', () => {
  const caretAfter = (text: string, marker: string) => text.indexOf(marker) + marker.length;

  it('a member replaces the "@" and query before the caret and keeps the text after it', () => {
    const text = 'hallo @an wie gehts';
    const result = applyMention(text, caretAfter(text, '@an'), { kind: 'member', user: user('Anna') });
    expect(result).toEqual({ text: 'hallo @Anna  wie gehts', caret: 'hallo @Anna '.length });
  });

  it('a role becomes "@&" and its name with a blank', () => {
    const result = applyMention('@mo', 3, { kind: 'role', role: role('Mods') });
    expect(result).toEqual({ text: '@&Mods ', caret: 7 });
  });

  it('only the mention before the caret is replaced', () => {
    const text = '@an und @be';
    const result = applyMention(text, 3, { kind: 'member', user: user('Anna') });
    expect(result.text).toBe('@Anna  und @be');
  });
});
