import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { SERVER_ORIGIN, SERVER_PORT } from './server';

// What the browser suites share: where things are, one data folder per run, Chromium's switches and the
// command that starts kestrun-server.
//
// Environment:
//   KESTRUN_SERVER_BIN    server binary (default: build/server/kestrun-server)
//   CHROMIUM_PATH         browser binary (default: /usr/bin/chromium)
//   JUNIT_DIR             folder of the JUnit reports (default: test-results/ in the repo)
//   KESTRUN_E2E_DATA_DIR  data folder of the server; a fresh temporary one when unset
//   KESTRUN_E2E_WEB_ROOT  the built client the server serves (default: client/dist)

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const junitDir = path.resolve(process.env.JUNIT_DIR ?? path.join(repoRoot, 'test-results'));
const serverBinary = path.resolve(repoRoot, process.env.KESTRUN_SERVER_BIN ?? 'build/server/kestrun-server');
const webRoot = path.resolve(repoRoot, process.env.KESTRUN_E2E_WEB_ROOT ?? 'client/dist');

if (!existsSync(path.join(webRoot, 'index.html'))) {
  throw new Error(`No built client in ${webRoot}: run "npm run build" in the repository root first.`);
}

/**
 * The run's data folder. The config is evaluated again in every worker process; the environment carries the
 * one folder chosen by the main process to them, so tests read the outbox the server writes to.
 */
export function runDataDir(prefix: string): string {
  if (!process.env.KESTRUN_E2E_DATA_DIR) {
    process.env.KESTRUN_E2E_DATA_DIR = mkdtempSync(path.join(tmpdir(), prefix));
    process.env.KESTRUN_E2E_OWNS_DATA_DIR = '1';
  }
  return process.env.KESTRUN_E2E_DATA_DIR;
}

export const shellQuote = (value: string) => `'${value.replace(/'/g, `'\\''`)}'`;

export const chromiumPath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
export const chromiumArgs = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // A generated camera and microphone, granted without a prompt, for the pages that capture.
  '--use-fake-ui-for-media-stream',
  '--use-fake-device-for-media-stream',
];

/** The web-server entry that starts kestrun-server on the test port with the run's data folder. */
export function kestrunServer(dataDir: string, extraArgs: string[] = []) {
  return {
    command: [
      shellQuote(serverBinary),
      `--listen 127.0.0.1:${SERVER_PORT}`,
      `--data-dir ${shellQuote(dataDir)}`,
      `--web-root ${shellQuote(webRoot)}`,
      `--public-url ${SERVER_ORIGIN}`,
      // Every test signs in from the same address; the per-address limit would otherwise cut the suite short.
      '--auth-rate-per-address 1000 --sign-in-failures-per-address 0 --reset-requests-per-address 0',
      // Tests send faster than people and open many pages of one user: no limits of use.
      '--message-rate 0 --upload-rate 0 --link-preview-rate 0 --friend-request-rate 0',
      '--gateway-frame-rate 0 --gateway-connections-per-user 0',
      '--log-level warn',
      ...extraArgs,
    ].join(' '),
    cwd: repoRoot,
    url: `${SERVER_ORIGIN}/api/healthz`,
    reuseExistingServer: false,
    timeout: 60_000,
    stdout: 'pipe' as const,
    stderr: 'pipe' as const,
    gracefulShutdown: { signal: 'SIGTERM' as const, timeout: 5_000 },
  };
}
