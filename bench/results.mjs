// What the tables of bench/compare.sh share: reading its results file (figure, side, run, value per line) and
// writing a figure as median [min–max] over the runs.
import { readFileSync } from 'node:fs';

/** "figure side" → Map(run → value), for the lines whose figure `keep` accepts and whose value is a number. */
export function readResults(file, keep = () => true) {
  const values = new Map();
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const [figure, side, run, value] = line.split('\t');
    if (!figure || !keep(figure) || value === undefined || value === '' || Number.isNaN(Number(value))) continue;
    const key = `${figure} ${side}`;
    if (!values.has(key)) values.set(key, new Map());
    values.get(key).set(run, Number(value));
  }
  return values;
}

export const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

export const format = (n) => (Math.abs(n) >= 100 ? n.toFixed(0) : Math.abs(n) >= 10 ? n.toFixed(1) : n.toFixed(2));

export const spread = (list) =>
  list.length === 0
    ? '–'
    : list.length === 1
      ? format(list[0])
      : `${format(median(list))} [${format(Math.min(...list))}–${format(Math.max(...list))}]`;
