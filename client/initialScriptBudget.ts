// The script a first visit waits for — each entry chunk with every chunk it imports statically — has a
// size budget. The build fails when it is passed; what a page needs later belongs in a lazily loaded chunk.
import { gzipSync } from 'node:zlib';
import type { Plugin } from 'vite';

/** Bytes after gzip at its default level, as a web server sends the script (kB = 1000 bytes). */
export const INITIAL_SCRIPT_BUDGET_BYTES = 150_000;

interface ScriptChunk {
  type: 'chunk';
  code: string;
  isEntry: boolean;
  imports: readonly string[];
}
type BundleFile = ScriptChunk | { type: 'asset' };

/** The gzip size of each entry chunk together with the chunks it imports statically, by the entry's file. */
export function initialScriptSizes(bundle: Record<string, BundleFile>): Map<string, number> {
  const gzipped = new Map<string, number>();
  const sizeOf = (file: string, chunk: ScriptChunk) => {
    if (!gzipped.has(file)) gzipped.set(file, gzipSync(chunk.code).length);
    return gzipped.get(file) ?? 0;
  };
  const sizes = new Map<string, number>();
  for (const [entryFile, entry] of Object.entries(bundle)) {
    if (entry.type !== 'chunk' || !entry.isEntry) continue;
    const loaded = new Set<string>();
    const pending = [entryFile];
    let total = 0;
    for (let file = pending.pop(); file !== undefined; file = pending.pop()) {
      const chunk = bundle[file];
      if (loaded.has(file) || chunk?.type !== 'chunk') continue;
      loaded.add(file);
      total += sizeOf(file, chunk);
      pending.push(...chunk.imports);
    }
    sizes.set(entryFile, total);
  }
  return sizes;
}

export function initialScriptBudget(limit = INITIAL_SCRIPT_BUDGET_BYTES): Plugin {
  return {
    name: 'kestrun-initial-script-budget',
    apply: 'build',
    generateBundle(_options, bundle) {
      for (const [file, bytes] of initialScriptSizes(bundle)) {
        if (bytes > limit) {
          this.error(
            `The initial script of ${file} is ${(bytes / 1000).toFixed(2)} kB gzip, over its budget of ` +
              `${limit / 1000} kB. Load what the first screen does not need with a dynamic import().`,
          );
        }
      }
    },
  };
}
