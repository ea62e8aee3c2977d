// Pictures of the client's main views, and their comparison, pixel by pixel:
//   npm run screens -w e2e -- <outdir>               photograph the client in client/dist
//   KESTRUN_E2E_WEB_ROOT=/other/dist npm run screens -w e2e -- <outdir>   … or another build
//   npm run screens -w e2e -- --compare <before> <after>   count the differing pixels of each view
// The comparison decodes both pictures in Chromium and compares their RGBA values exactly.
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);

async function compare(beforeDir, afterDir) {
  const names = readdirSync(beforeDir)
    .filter((name) => name.endsWith('.png'))
    .sort();
  const missing = readdirSync(afterDir).filter((name) => name.endsWith('.png') && !names.includes(name));
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium' });
  const page = await browser.newPage();
  let differing = 0;
  for (const name of names) {
    let after;
    try {
      after = readFileSync(path.join(afterDir, name)).toString('base64');
    } catch {
      console.log(`${name}: missing in ${afterDir}`);
      differing += 1;
      continue;
    }
    const before = readFileSync(path.join(beforeDir, name)).toString('base64');
    const result = await page.evaluate(
      // Runs in the page, where the decoders are.
      /* global createImageBitmap, OffscreenCanvas */
      async ([first, second]) => {
        const pixels = async (base64) => {
          const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
          const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
          const context = canvas.getContext('2d');
          context.drawImage(bitmap, 0, 0);
          return {
            width: bitmap.width,
            height: bitmap.height,
            data: context.getImageData(0, 0, bitmap.width, bitmap.height).data,
          };
        };
        const [a, b] = [await pixels(first), await pixels(second)];
        if (a.width !== b.width || a.height !== b.height)
          return { size: `${a.width}×${a.height} vs ${b.width}×${b.height}` };
        let count = 0;
        let box = null;
        for (let i = 0; i < a.data.length; i += 4) {
          if (
            a.data[i] !== b.data[i] ||
            a.data[i + 1] !== b.data[i + 1] ||
            a.data[i + 2] !== b.data[i + 2] ||
            a.data[i + 3] !== b.data[i + 3]
          ) {
            count += 1;
            const x = (i / 4) % a.width;
            const y = Math.floor(i / 4 / a.width);
            box = box
              ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)]
              : [x, y, x, y];
          }
        }
        return { count, box };
      },
      [before, after],
    );
    if (result.size) {
      console.log(`${name}: sizes differ, ${result.size}`);
      differing += 1;
    } else {
      const where = result.box ? ` in (${result.box[0]},${result.box[1]})–(${result.box[2]},${result.box[3]})` : '';
      console.log(`${name}: ${result.count} differing pixels${where}`);
      if (result.count > 0) differing += 1;
    }
  }
  for (const name of missing) console.log(`${name}: missing in ${beforeDir}`);
  await browser.close();
  console.log(`${names.length} views compared, ${differing + missing.length} differ`);
  return differing + missing.length === 0 ? 0 : 1;
}

if (args[0] === '--compare' && args.length === 3) {
  process.exitCode = await compare(path.resolve(args[1]), path.resolve(args[2]));
} else if (args.length === 1 && !args[0].startsWith('-')) {
  const run = spawnSync('npx', ['playwright', 'test', '--config', path.join(here, 'screens.config.ts')], {
    cwd: path.join(here, '..'),
    stdio: 'inherit',
    env: { ...process.env, KESTRUN_SCREENS_DIR: path.resolve(args[0]) },
  });
  process.exitCode = run.status ?? 1;
} else {
  console.error('usage: npm run screens -w e2e -- <outdir> | --compare <before> <after>');
  process.exitCode = 2;
}
