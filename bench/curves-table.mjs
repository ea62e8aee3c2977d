// Prints the curves of bench/compare.sh (row `curves`) from its results file: every point as median [min–max]
// over the runs, each reference beside it, the ratio of paired runs and the goal where one applies, then the
// notes of the run (limits that cut a point short, the time it took).
//   node bench/curves-table.mjs <results.tsv> <runs> <notes.txt> <server cores> <client cores>
import { existsSync, readFileSync } from 'node:fs';
import { format, median, readResults, spread } from './results.mjs';

const [file, runs, notesFile, serverCores, clientCores] = process.argv.slice(2);
const values = readResults(file, (figure) => figure.startsWith('curve_'));

const thousands = (n) => Number(n).toLocaleString('en-US');

/** Every point of a figure that was measured, in ascending order. */
const pointsOf = (figure) =>
  [...new Set([...values.keys()].filter((key) => key.startsWith(`${figure}@`)).map((key) => Number(key.split(/[@ ]/)[1])))].sort(
    (a, b) => a - b,
  );

const table = [['point', 'figure', 'kestrun', 'reference', 'ratio', 'goal', 'met']];

/**
 * One line of the table: the own figure, each reference with its ratio, and the goal, which is either on the
 * ratio to one reference ({ side, ratioAtLeast }) or on the own median ({ atMost } / { below }).
 */
function line(label, point, figure, title, references, goals) {
  const own = values.get(`${figure}@${point} kestrun`);
  if (!own) return;
  const ownMedian = median([...own.values()]);
  const referenceCells = [];
  const ratioCells = [];
  const ratioMedians = new Map();
  for (const [side, name] of references) {
    const other = values.get(`${figure}@${point} ${side}`);
    if (!other) continue;
    referenceCells.push(`${name}: ${spread([...other.values()])}`);
    const ratios = [...own].filter(([run]) => other.has(run) && other.get(run) !== 0).map(([run, v]) => v / other.get(run));
    if (ratios.length) {
      ratioCells.push(`${spread(ratios)}× ${name}`);
      ratioMedians.set(side, median(ratios));
    }
  }
  const goalCells = [];
  const met = [];
  for (const goal of goals) {
    const name = references.find(([side]) => side === goal.side)?.[1];
    if (goal.ratioAtLeast !== undefined) {
      goalCells.push(`≥ ${goal.ratioAtLeast}× ${name}`);
      met.push(ratioMedians.has(goal.side) ? (ratioMedians.get(goal.side) >= goal.ratioAtLeast ? 'yes' : 'no') : '–');
    }
    if (goal.atMost !== undefined) {
      goalCells.push(`≤ ${goal.atMost}`);
      met.push(ownMedian <= goal.atMost ? 'yes' : 'no');
    }
    if (goal.below !== undefined) {
      goalCells.push(`< ${goal.below}`);
      met.push(ownMedian < goal.below ? 'yes' : 'no');
    }
  }
  table.push([label, title, spread([...own.values()]), referenceCells.join('; '), ratioCells.join('; '), goalCells.join('; '), met.join('; ')]);
}

const fanoutReferences = [
  ['nats', 'NATS'],
  ['ws', 'ws'],
];
/** The smallest number of connections a point's runs reached, where a limit cut it short. */
const reachedOf = (figure, point) => {
  const counts = [...values.entries()].filter(([key]) => key.startsWith(`${figure}@${point} `)).flatMap(([, runs]) => [...runs.values()]);
  return counts.length ? Math.min(...counts) : point;
};
const notes = [];

for (const point of pointsOf('curve_fanout_fps')) {
  const reached = reachedOf('curve_fanout_followers', point);
  const label = `${thousands(point)} followers${reached < point ? ` (${thousands(reached)} ran)` : ''}`;
  // The goals of the fan-out row hold at every point of its curve.
  line(label, point, 'curve_fanout_fps', 'fan-out frames/s', fanoutReferences, [
    { side: 'nats', ratioAtLeast: 1.1 },
    { side: 'ws', ratioAtLeast: 1.4 },
  ]);
  line(label, point, 'curve_fanout_p99_ms', 'fan-out p99 ms at the steady rate', fanoutReferences, []);
  line(label, point, 'curve_fanout_cpu_us', 'server CPU µs per delivered frame', fanoutReferences, []);
}
for (const point of pointsOf('curve_idle_kib')) {
  const reached = reachedOf('curve_idle_opened', point);
  const label = `${thousands(point)} idle${reached < point ? ` (${thousands(reached)} opened)` : ''}`;
  line(label, point, 'curve_idle_kib', 'RSS per signed-in idle connection, KiB', [], [{ atMost: 5 }]);
  line(label, point, 'curve_idle_open_s', 'time to open and sign in all, s', [], []);
  // The goal names 50,000 connections: a point that a limit cut short has not shown it.
  const rows = table.length;
  line(label, point, 'curve_idle_rss_mb', 'server RSS with them, MB', [], point === 50000 ? [{ below: 400 }] : []);
  if (table.length > rows && point === 50000 && reached < point) {
    table.at(-1)[6] = 'not reached';
    const perConnection = median([...values.get(`curve_idle_kib@${point} kestrun`).values()]);
    const rssMb = median([...values.get(`curve_idle_rss_mb@${point} kestrun`).values()]);
    const estimate = rssMb + ((point - reached) * perConnection * 1024) / 1e6;
    notes.push(
      `estimate, not a measurement: at ${format(perConnection)} KiB per connection ${thousands(point)} idle connections would hold ~${format(estimate)} MB (goal < 400 MB)`,
    );
  }
}
for (const point of pointsOf('curve_rest_rps')) {
  const label = `${point} connections`;
  const nginx = [['reference', 'nginx']];
  line(label, point, 'curve_rest_rps', 'GET /api/users/me requests/s', nginx, [{ side: 'reference', ratioAtLeast: 0.6 }]);
  line(label, point, 'curve_rest_p99_ms', 'GET /api/users/me p99 ms', nginx, [{ atMost: 2.5 }]);
}

console.log(`\nCurves: ${runs} run(s); median [min–max]; ratio = kestrun ÷ reference of the same run`);
console.log(`servers under test and references on cores ${serverCores}; load clients on cores ${clientCores}`);
const widths = table[0].map((_, column) => Math.max(...table.map((row) => String(row[column]).length)));
for (const [i, row] of table.entries()) {
  console.log(`| ${row.map((cell, column) => String(cell).padEnd(widths[column])).join(' | ')} |`);
  if (i === 0) console.log(`|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`);
}
if (notesFile && existsSync(notesFile)) notes.unshift(...readFileSync(notesFile, 'utf8').split('\n').filter(Boolean));
if (notes.length) console.log(`\nNotes:\n${notes.map((text) => `- ${text}`).join('\n')}`);
