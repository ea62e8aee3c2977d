import { expect, it } from 'vitest';
import { overwriteStateOf, withOverwriteState, type OverwriteState } from './overwriteState';

it.each<[string, { allow: number; deny: number } | undefined, number, OverwriteState]>([
  ['a role without entry', undefined, 2, 'neutral'],
  ['a granted bit', { allow: 6, deny: 1 }, 2, 'allow'],
  ['a withheld bit', { allow: 4, deny: 3 }, 2, 'deny'],
  ['a bit in neither half', { allow: 4, deny: 1 }, 2, 'neutral'],
  ['a bit in both halves, which the grant wins', { allow: 2, deny: 2 }, 2, 'allow'],
])('%s reads as its state', (_name, entry, bit, state) => {
  expect(overwriteStateOf(entry, bit)).toBe(state);
});

it.each<[OverwriteState, { allow: number; deny: number }]>([
  ['allow', { allow: 1 | 4, deny: 8 }],
  ['deny', { allow: 1, deny: 4 | 8 }],
  ['neutral', { allow: 1, deny: 8 }],
])('a click on %s sets bit 4 there and clears it in the other half', (state, expected) => {
  expect(withOverwriteState({ allow: 1 | 4, deny: 8 }, 4, state)).toEqual(expected);
  expect(withOverwriteState({ allow: 1, deny: 4 | 8 }, 4, state)).toEqual(expected);
});

it('starts a role without entry from nothing and leaves the old entry as it was', () => {
  const entry = { allow: 0, deny: 0 };
  expect(withOverwriteState(undefined, 256, 'deny')).toEqual({ allow: 0, deny: 256 });
  expect(withOverwriteState(entry, 2, 'allow')).toEqual({ allow: 2, deny: 0 });
  expect(entry).toEqual({ allow: 0, deny: 0 });
});
