// Sums the JUnit XML files of every suite into one closing line: "N passed, N failed, N skipped".
//   node scripts/summarize-junit.mjs FOLDER [REQUIRED…]
// Each REQUIRED name (scripts/test.sh passes those of the suites it ran) must have written FOLDER/NAME.xml;
// one that did not counts as one failure, so a runner that crashed early cannot look green.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

const folder = process.argv[2] ?? 'test-results';
const expected = process.argv.slice(3);

let passed = 0;
let failed = 0;
let skipped = 0;
const files = readdirSync(folder).filter((name) => name.endsWith('.xml'));
for (const suite of expected) {
  if (!files.includes(`${suite}.xml`)) {
    console.log(`${suite}: no results written`);
    failed += 1;
  }
}
for (const file of files) {
  const xml = readFileSync(path.join(folder, file), 'utf8');
  const cases = xml.match(/<testcase\b[\s\S]*?(?:\/>|<\/testcase>)/g) ?? [];
  let suitePassed = 0;
  let suiteFailed = 0;
  let suiteSkipped = 0;
  for (const testCase of cases) {
    const head = testCase.slice(0, testCase.indexOf('>') + 1);
    if (/<(failure|error)\b/.test(testCase)) suiteFailed += 1;
    else if (/<skipped\b/.test(testCase) || /status="(notrun|disabled|skipped)"/.test(head)) suiteSkipped += 1;
    else suitePassed += 1;
  }
  console.log(`${file.replace(/\.xml$/, '')}: ${suitePassed} passed, ${suiteFailed} failed, ${suiteSkipped} skipped`);
  passed += suitePassed;
  failed += suiteFailed;
  skipped += suiteSkipped;
}
console.log(`${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed > 0 ? 1 : 0);
