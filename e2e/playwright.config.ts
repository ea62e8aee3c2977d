import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from '@playwright/test';
import { SERVER_ORIGIN, SERVER_PORT } from './browser/support/server';

// Browser tests: Debian's Chromium against a real kestrun-server on loopback that serves the built client.
//
// Environment:
//   KESTRUN_SERVER_BIN    server binary (default: build/server/kestrun-server)
//   CHROMIUM_PATH         browser binary (default: /usr/bin/chromium)
//   JUNIT_DIR             folder of the JUnit report e2e-browser.xml (default: test-results/ in the repo)
//   KESTRUN_E2E_DATA_DIR  data folder of the server; a fresh temporary one when unset

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const serverBinary = path.resolve(repoRoot, process.env.KESTRUN_SERVER_BIN ?? 'build/server/kestrun-server');
const webRoot = path.join(repoRoot, 'client/dist');
const junitDir = path.resolve(process.env.JUNIT_DIR ?? path.join(repoRoot, 'test-results'));

// The config is evaluated again in every worker process; the environment carries the one data folder
// chosen by the main process to them, so tests read the outbox the server writes to.
if (!process.env.KESTRUN_E2E_DATA_DIR) {
  process.env.KESTRUN_E2E_DATA_DIR = mkdtempSync(path.join(tmpdir(), 'kestrun-e2e-'));
  process.env.KESTRUN_E2E_OWNS_DATA_DIR = '1';
}
const dataDir = process.env.KESTRUN_E2E_DATA_DIR;

if (!existsSync(path.join(webRoot, 'index.html'))) {
  throw new Error(`No built client in ${webRoot}: run "npm run build" in the repository root first.`);
}

const shellQuote = (value: string) => `'${value.replace(/'/g, `'\\''`)}'`;

export default defineConfig({
  testDir: 'browser',
  testMatch: '*.spec.ts',
  outputDir: path.join(junitDir, 'e2e-browser-artifacts'),
  globalTeardown: './browser/support/globalTeardown.ts',
  workers: 1,
  fullyParallel: false,
  retries: 0,
  forbidOnly: Boolean(process.env.CI),
  timeout: 30_000,
  reporter: [['list'], ['junit', { outputFile: path.join(junitDir, 'e2e-browser.xml') }]],
  use: {
    baseURL: SERVER_ORIGIN,
    browserName: 'chromium',
    headless: true,
    locale: 'de-DE',
    screenshot: 'only-on-failure',
    launchOptions: {
      executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
  },
  webServer: {
    command: [
      shellQuote(serverBinary),
      `--listen 127.0.0.1:${SERVER_PORT}`,
      `--data-dir ${shellQuote(dataDir)}`,
      `--web-root ${shellQuote(webRoot)}`,
      `--public-url ${SERVER_ORIGIN}`,
      // Every test signs in from the same address; the per-address limit would otherwise cut the suite short.
      '--auth-rate-per-address 1000',
      '--log-level warn',
    ].join(' '),
    cwd: repoRoot,
    url: `${SERVER_ORIGIN}/api/healthz`,
    reuseExistingServer: false,
    timeout: 60_000,
    stdout: 'pipe',
    stderr: 'pipe',
    gracefulShutdown: { signal: 'SIGTERM', timeout: 5_000 },
  },
});
