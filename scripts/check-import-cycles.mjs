// Fails when a module of the web client reaches itself again through its relative imports, and names
// each circle. Every kind of import counts: a type import ties the two modules together for the
// reader and the compiler as much as a value import does, and a lazy import() is still an edge that
// a later static import would turn into a load-order trap.
//   node scripts/check-import-cycles.mjs [folder]   (default: client)
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import ts from 'typescript';

const SOURCE = /\.(ts|tsx|mts|cts)$/;
const SKIPPED_FOLDERS = new Set(['node_modules', 'dist']);
// How a relative specifier without its extension finds its file, in the bundler's order.
const RESOLVED_AS = ['', '.ts', '.tsx', '/index.ts', '/index.tsx'];

function sourcesUnder(folder) {
  const files = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      if (!SKIPPED_FOLDERS.has(entry.name)) files.push(...sourcesUnder(full));
    } else if (SOURCE.test(entry.name) && !entry.name.endsWith('.d.ts')) {
      files.push(full);
    }
  }
  return files;
}

function isFile(file) {
  try {
    return statSync(file).isFile();
  } catch {
    return false;
  }
}

/** The source file a relative specifier names, or null for a file that is no script (a style sheet, an image). */
function resolve(fromFile, specifier) {
  const bare = path.resolve(path.dirname(fromFile), specifier.replace(/[?#].*$/, ''));
  // An ESM-style "./x.js" names the TypeScript source beside it.
  const withoutJs = bare.replace(/\.(m|c)?js$/, '');
  for (const base of withoutJs === bare ? [bare] : [bare, withoutJs]) {
    for (const suffix of RESOLVED_AS) {
      const candidate = base + suffix;
      if (SOURCE.test(candidate) && isFile(candidate)) return candidate;
    }
  }
  return null;
}

function importGraph(files) {
  const graph = new Map();
  for (const file of files) {
    // The compiler's own scanner: it sees import, export … from and import(), and skips comments and strings.
    const { importedFiles } = ts.preProcessFile(readFileSync(file, 'utf8'), true, true);
    const targets = new Set();
    for (const { fileName } of importedFiles) {
      if (!fileName.startsWith('.')) continue;
      const target = resolve(file, fileName);
      if (target) targets.add(target);
    }
    graph.set(file, [...targets].sort());
  }
  return graph;
}

/** One circle through each group of modules that reach each other (Tarjan's components, without recursion). */
function circles(graph) {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const onStack = new Set();
  const stack = [];
  const found = [];
  for (const root of [...graph.keys()].sort()) {
    if (index.has(root)) continue;
    const work = [{ node: root, next: 0 }];
    index.set(root, counter);
    low.set(root, counter++);
    stack.push(root);
    onStack.add(root);
    while (work.length > 0) {
      const frame = work[work.length - 1];
      const targets = graph.get(frame.node) ?? [];
      if (frame.next < targets.length) {
        const target = targets[frame.next++];
        if (!index.has(target)) {
          index.set(target, counter);
          low.set(target, counter++);
          stack.push(target);
          onStack.add(target);
          work.push({ node: target, next: 0 });
        } else if (onStack.has(target)) {
          low.set(frame.node, Math.min(low.get(frame.node), index.get(target)));
        }
        continue;
      }
      work.pop();
      if (work.length > 0) {
        const parent = work[work.length - 1].node;
        low.set(parent, Math.min(low.get(parent), low.get(frame.node)));
      }
      if (low.get(frame.node) !== index.get(frame.node)) continue;
      const component = new Set();
      for (let member = stack.pop(); ; member = stack.pop()) {
        onStack.delete(member);
        component.add(member);
        if (member === frame.node) break;
      }
      const selfImport = (graph.get(frame.node) ?? []).includes(frame.node);
      if (component.size > 1 || selfImport) found.push(circleWithin(graph, component));
    }
  }
  return found;
}

/** The shortest way from the component's first module back to itself, by a breadth-first walk inside it. */
function circleWithin(graph, component) {
  const start = [...component].sort()[0];
  const cameFrom = new Map();
  const queue = [start];
  for (let i = 0; i < queue.length; i++) {
    const node = queue[i];
    for (const target of graph.get(node) ?? []) {
      if (!component.has(target)) continue;
      if (target === start) {
        const way = [node];
        while (way[0] !== start) way.unshift(cameFrom.get(way[0]));
        return [...way, start];
      }
      if (!cameFrom.has(target)) {
        cameFrom.set(target, node);
        queue.push(target);
      }
    }
  }
  return [start, start];
}

const folder = path.resolve(process.argv[2] ?? 'client');
const found = circles(importGraph(sourcesUnder(folder)));
for (const circle of found) {
  console.log(`import circle: ${circle.map((file) => path.relative(folder, file)).join(' → ')}`);
}
process.exit(found.length === 0 ? 0 : 1);
