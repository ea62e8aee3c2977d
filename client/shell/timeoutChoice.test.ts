import { expect, it } from 'vitest';
import { timeoutMinutes } from './timeoutChoice';

it.each([
  ['1', 5],
  ['2', 10],
  ['3', 60],
  ['4', 1440],
  ['5', 10080],
  [' 3 Stunden', 60],
  ['+2', 10],
  ['03', 60],
  ['6', null],
  ['0', null],
  ['-1', null],
  ['x', null],
  ['x3', null],
  ['', null],
])('answer "%s" picks %s minutes', (answer, minutes) => {
  expect(timeoutMinutes(answer)).toBe(minutes);
});
