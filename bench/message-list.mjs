// Message list benchmark: serves the built benchmark page on loopback, opens it in headless Chromium and
// prints the time to the first render of 10,000 mixed messages, the time to append one message at the
// bottom with them loaded, and the page's memory.
//   node bench/message-list.mjs <built-page-dir> [messages=10000]
import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

const [pageArgument, count = '10000'] = process.argv.slice(2);
const pageDir = path.resolve(pageArgument);

// A 1×1 picture for the linked pictures of the fixture.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

const server = createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  if (name.endsWith('.png')) {
    response.writeHead(200, { 'Content-Type': 'image/png' });
    return response.end(PIXEL);
  }
  const file = path.join(pageDir, path.normalize(name === '/' ? '/index.html' : name));
  if (!file.startsWith(pageDir) || !existsSync(file) || !statSync(file).isFile()) {
    response.writeHead(404);
    return response.end();
  }
  response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
  createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--enable-precise-memory-info', '--js-flags=--expose-gc'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(`${origin}/?count=${count}`);
  await page.waitForFunction(() => window.benchResult || window.benchError, null, { timeout: 120_000 });
  const error = await page.evaluate(() => window.benchError);
  if (error) throw new Error(error);
  const result = await page.evaluate(() => window.benchResult);
  await cdp.send('HeapProfiler.collectGarbage');
  const metrics = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));

  const sorted = [...result.appendMs].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const mib = (bytes) => (bytes / 1024 / 1024).toFixed(1);
  console.log(`messages loaded:             ${count}`);
  console.log(`rows drawn:                  ${result.rowsDrawn} (DOM elements: ${result.domNodes})`);
  console.log(`first render of the list:    ${result.firstRenderMs.toFixed(1)} ms`);
  console.log(
    `append one message (${sorted.length}×):    median ${median.toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms`,
  );
  console.log(`JS heap used after GC:       ${mib(metrics.JSHeapUsedSize)} MiB of ${mib(metrics.JSHeapTotalSize)} MiB`);
  console.log(`DOM nodes (Chromium count):  ${metrics.Nodes}`);
} finally {
  await browser.close();
  server.close();
}
