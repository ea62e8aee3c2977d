import { gzipSync } from 'node:zlib';
import { expect, it } from 'vitest';
import { initialScriptSizes } from './initialScriptBudget';

const gzip = (code: string) => gzipSync(code).length;
const chunk = (code: string, imports: string[] = [], isEntry = false) =>
  ({ type: 'chunk', code, isEntry, imports }) as const;

it('counts an entry with every chunk it imports statically, each once, and nothing loaded later', () => {
  const code = {
    entry: 'import "./shared.js"; import "./store.js"; ' + 'a'.repeat(400),
    store: 'import "./shared.js"; ' + 'export const store = 1;'.repeat(30),
    shared: 'export const shared = [' + '1,2,3,'.repeat(50) + '];',
    lazy: 'export const settings = "' + 'x'.repeat(5000) + '";',
  };
  const sizes = initialScriptSizes({
    'index.js': chunk(code.entry, ['shared.js', 'store.js'], true),
    'store.js': chunk(code.store, ['shared.js']),
    'shared.js': chunk(code.shared),
    // Fetched by a dynamic import: its chunk is not among the static imports.
    'SettingsHost.js': chunk(code.lazy, ['shared.js']),
    'index.css': { type: 'asset' },
  });
  expect(sizes).toEqual(new Map([['index.js', gzip(code.entry) + gzip(code.store) + gzip(code.shared)]]));
});

it('measures each entry on its own', () => {
  const sizes = initialScriptSizes({
    'a.js': chunk('export const a = 1;', ['common.js'], true),
    'b.js': chunk('export const b = 22;', ['common.js'], true),
    'common.js': chunk('export const common = 333;'),
  });
  expect([...sizes.keys()]).toEqual(['a.js', 'b.js']);
  expect(sizes.get('b.js')).toBe(gzip('export const b = 22;') + gzip('export const common = 333;'));
});
