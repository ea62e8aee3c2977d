import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

import { hasSanitizerReport, noteExit, takeSanitizerFaults } from './sanitizerReports';
import { freePort, launchServer } from './testServer';

// Reports as the sanitizers of the server's build write them, shortened to their first lines.
const ADDRESS_REPORT = `=================================================================
==18118==ERROR: AddressSanitizer: stack-use-after-scope on address 0x7f3bae505870 at pc 0x7f3bb444814b
READ of size 14 at 0x7f3bae505870 thread T0
    #0 0x7f3bb444814a in __interceptor_memcpy
SUMMARY: AddressSanitizer: stack-use-after-scope`;
const LEAK_REPORT = `==28326==ERROR: LeakSanitizer: detected memory leaks

Direct leak of 64 byte(s) in 1 object(s) allocated from:
    #0 0x7f479f6b89cf in __interceptor_malloc
SUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s).`;
const UNDEFINED_REPORT = `sample.cpp:3:59: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented in type 'int'
    #0 0x559c409e81e7 in main`;

const folders: string[] = [];
function scratch(): string {
  const folder = mkdtempSync(path.join(tmpdir(), 'kestrun-sanitizer-'));
  folders.push(folder);
  return folder;
}

afterEach(() => {
  for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
});

describe('sanitizer reports', () => {
  it.each([
    ['an AddressSanitizer report', ADDRESS_REPORT, true],
    ['a LeakSanitizer report', LEAK_REPORT, true],
    ['an UndefinedBehaviorSanitizer report', UNDEFINED_REPORT, true],
    ['a report after ordinary log lines', `[warn] listening on 127.0.0.1:1\n${LEAK_REPORT}`, true],
    ['a refused flag', 'kestrun-server: --listen: "abc" is no address\nRun with --help for more information.', false],
    ['a log line that names a runtime error', '[error] request failed: runtime error: database is locked', false],
    ['no output', '', false],
  ])('are told apart in %s', (_, output, report) => {
    expect(hasSanitizerReport(output)).toBe(report);
  });

  it('are kept with the command, the test and how the process ended, and noted once', () => {
    const folder = scratch();
    noteExit('kestrun-server --log-level=warn', `[warn] starting\n${ADDRESS_REPORT}`, null, 'SIGABRT', folder);

    const faults = takeSanitizerFaults();
    expect(faults).toHaveLength(1);
    expect(path.dirname(faults[0]!.file)).toBe(folder);
    const kept = readFileSync(faults[0]!.file, 'utf8');
    expect(kept).toContain('kestrun-server --log-level=warn\n');
    expect(kept).toContain(`during or after the test: ${expect.getState().currentTestName}\n`);
    expect(kept).toContain('ended with signal SIGABRT\n');
    expect(kept).toContain('ERROR: AddressSanitizer: stack-use-after-scope');
    expect(takeSanitizerFaults()).toEqual([]);
  });

  it('leave nothing behind for a process that ended without one', () => {
    const folder = scratch();
    noteExit('kestrun-server admin export', 'export failed: no such folder', 1, null, folder);
    expect(takeSanitizerFaults()).toEqual([]);
    expect(readdirSync(folder)).toEqual([]);
  });

  it('of a server that ends itself at start are noticed and kept in the results folder', async () => {
    const results = scratch();
    const before = process.env.JUNIT_DIR;
    process.env.JUNIT_DIR = results;
    try {
      // A stand-in for the server that writes a report and ends as a sanitizer ends it; the arguments that
      // `launchServer` passes go to the script, which ignores them.
      const script = `process.stderr.write(${JSON.stringify(LEAK_REPORT)}); process.exit(23);`;
      const port = await freePort();
      await expect(launchServer(port, results, [], { under: [process.execPath, '-e', script] })).rejects.toThrow(
        /exited early/,
      );
      let faults = takeSanitizerFaults();
      for (let wait = 0; faults.length === 0 && wait < 50; wait += 1) {
        await new Promise((resolve) => setTimeout(resolve, 20));
        faults = takeSanitizerFaults();
      }
      expect(faults).toHaveLength(1);
      expect(path.dirname(faults[0]!.file)).toBe(path.join(results, 'sanitizer'));
      const kept = readFileSync(faults[0]!.file, 'utf8');
      expect(kept).toContain('ended with exit code 23\n');
      expect(kept).toContain('ERROR: LeakSanitizer: detected memory leaks');
    } finally {
      if (before === undefined) delete process.env.JUNIT_DIR;
      else process.env.JUNIT_DIR = before;
    }
  });
});
