import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { expect } from 'vitest';

// A server built with AddressSanitizer and UndefinedBehaviorSanitizer ends itself at its first report. The
// test that caused it may still pass (the answer came before the fault, or the report is a leak found at
// exit), so every process the tests start is looked at when it ends, and a report fails the test that
// was running or, for a server stopped in `afterAll`, its file. The report is kept in the results folder,
// where it can be read after the run.

/** What the sanitizers write to stderr before they end a process; UBSan's line is "file:line:column: runtime error: …". */
const REPORT =
  /ERROR: (AddressSanitizer|LeakSanitizer)|SUMMARY: (AddressSanitizer|UndefinedBehaviorSanitizer)|:\d+:\d+: runtime error: /;

export interface SanitizerFault {
  /** The command, e.g. "kestrun-server admin export". */
  what: string;
  /** Where its output was kept. */
  file: string;
}

const faults: SanitizerFault[] = [];
let kept = 0;

function resultsFolder(): string {
  return path.resolve(process.env.JUNIT_DIR ?? 'test-results', 'sanitizer');
}

/** Whether a process's output holds a sanitizer's report. */
export function hasSanitizerReport(output: string): boolean {
  return REPORT.test(output);
}

/**
 * Looks at a process that has ended: with a sanitizer's report in its output, the output is written to
 * `folder` (by default `<results>/sanitizer/`) and the fault is noted for `takeSanitizerFaults`.
 */
export function noteExit(
  what: string,
  output: string,
  code: number | null,
  signal: NodeJS.Signals | null,
  folder = resultsFolder(),
): void {
  if (!hasSanitizerReport(output)) return;
  kept += 1;
  mkdirSync(folder, { recursive: true });
  const testFile = path.basename(expect.getState().testPath ?? 'unknown', '.ts');
  const file = path.join(folder, `${testFile}-${process.pid}-${kept}.log`);
  const test = expect.getState().currentTestName ?? '(outside a test)';
  const ending = signal ? `signal ${signal}` : `exit code ${code}`;
  writeFileSync(file, `${what}\nduring or after the test: ${test}\nended with ${ending}\n\n${output}`);
  faults.push({ what, file });
}

/** The faults noted since the last call. */
export function takeSanitizerFaults(): SanitizerFault[] {
  return faults.splice(0);
}
