// The gzip size in kB (1000 bytes) of the script a first visit of the built client waits for: the entry
// scripts of its index.html with the chunks it preloads, as a web server sends them at gzip's default level.
//   node bench/initial-script.mjs <built-client-dir>
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

const dir = process.argv[2];
const html = readFileSync(path.join(dir, 'index.html'), 'utf8');
const scripts = new Set();
for (const [, src] of html.matchAll(/<script[^>]*type="module"[^>]*src="([^"]+)"/g)) scripts.add(src);
for (const [, href] of html.matchAll(/<link[^>]*rel="modulepreload"[^>]*href="([^"]+)"/g)) scripts.add(href);
let bytes = 0;
for (const src of scripts) bytes += gzipSync(readFileSync(path.join(dir, src.replace(/^\//, '')))).length;
console.log((bytes / 1000).toFixed(1));
