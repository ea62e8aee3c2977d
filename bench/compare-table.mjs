// Prints the table of bench/compare.sh from its results file (figure, side, run, value per line): each
// figure as median [min–max] over the runs, the reference beside it and the ratio of paired runs.
//   node bench/compare-table.mjs <results.tsv> <runs>
import { median, readResults, spread } from './results.mjs';

const [file, runs] = process.argv.slice(2);
const values = readResults(file);

// figure, what it is, reference side and its name, goal on the own median or on the ratio.
const rows = [
  ['rest_rps', 'GET /api/users/me requests/s, 64 connections', 'reference', 'nginx, same bytes', { ratioAtLeast: 0.5 }],
  ['rest_p99_ms', 'GET /api/users/me p99 ms, 64 connections', 'reference', 'nginx', { below: 5 }],
  ['rest_cores', 'GET /api/users/me CPU cores used', 'reference', 'nginx', {}],
  ['fanout_fps', 'fan-out to 5,000 followers, frames/s', 'nats', 'NATS WebSocket', { ratioAtLeast: 1 }],
  ['fanout_fps', 'fan-out to 5,000 followers, frames/s', 'ws', 'ws broadcast', { ratioAtLeast: 1.2 }],
  ['fanout_p99_ms', 'fan-out p99 latency ms (steady rate)', 'nats', 'NATS WebSocket', { ratioAtMost: 1 }],
  ['fanout_p99_ms', 'fan-out p99 latency ms (steady rate)', 'ws', 'ws broadcast', {}],
  ['idle_kib', 'memory per idle following connection, KiB', 'nats', 'NATS WebSocket', { atMost: 8 }],
  ['idle_kib', 'memory per idle following connection, KiB', 'ws', 'ws broadcast', {}],
  ['list_first_ms', 'message list, 10,000 messages: first render ms', null, '', { atMost: 150 }],
  ['list_append_ms', 'message list: append one, median ms', null, '', { atMost: 16 }],
  ['script_gzip_kb', "client's initial script, gzip kB", null, '', { atMost: 150 }],
  ['host_pss_mib', 'desktop host PSS MiB (all processes)', 'reference', 'Chromium --app', { ratioAtMost: 1.05 }],
];

const table = [['figure', 'kestrun', 'reference', 'ratio', 'goal', 'met']];
for (const [figure, title, side, reference, goal] of rows) {
  const own = values.get(`${figure} kestrun`);
  if (!own) continue;
  const other = side ? values.get(`${figure} ${side}`) : undefined;
  const ratios = other ? [...own].filter(([run]) => other.has(run)).map(([run, v]) => v / other.get(run)) : [];
  const ownMedian = median([...own.values()]);
  const ratioMedian = ratios.length ? median(ratios) : NaN;
  let goalText = '';
  let met = '';
  if (goal.ratioAtLeast !== undefined) [goalText, met] = [`≥ ${goal.ratioAtLeast}×`, ratioMedian >= goal.ratioAtLeast];
  if (goal.ratioAtMost !== undefined) [goalText, met] = [`≤ ${goal.ratioAtMost}×`, ratioMedian <= goal.ratioAtMost];
  if (goal.below !== undefined) [goalText, met] = [`< ${goal.below}`, ownMedian < goal.below];
  if (goal.atMost !== undefined) [goalText, met] = [`≤ ${goal.atMost}`, ownMedian <= goal.atMost];
  table.push([
    title,
    spread([...own.values()]),
    other ? `${reference}: ${spread([...other.values()])}` : '',
    ratios.length ? `${spread(ratios)}×` : '',
    goalText,
    met === '' ? '' : met ? 'yes' : 'no',
  ]);
}
const widths = table[0].map((_, column) => Math.max(...table.map((row) => row[column].length)));
console.log(`\n${runs} alternating run(s); median [min–max]; ratio = kestrun ÷ reference of the same run`);
for (const [i, row] of table.entries()) {
  console.log(`| ${row.map((cell, column) => cell.padEnd(widths[column])).join(' | ')} |`);
  if (i === 0) console.log(`|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`);
}
