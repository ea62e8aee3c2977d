import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from '@playwright/test';
import { SERVER_ORIGIN, SERVER_PORT } from './browser/support/server';

// Voice tests: several Chromium users talk through the real voice server and a real kestrun-server. Run it
// through voice/in-namespace.sh so that WebRTC stays on a loopback of its own:
//   voice/in-namespace.sh npx playwright test --config playwright.voice.config.ts
//
// Environment as for playwright.config.ts; the voice server listens on 127.0.0.1:7880 (7881/tcp, 7882/udp).

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const serverBinary = path.resolve(repoRoot, process.env.KESTRUN_SERVER_BIN ?? 'build/server/kestrun-server');
const webRoot = path.join(repoRoot, 'client/dist');
const junitDir = path.resolve(process.env.JUNIT_DIR ?? path.join(repoRoot, 'test-results'));

if (!process.env.KESTRUN_E2E_DATA_DIR) {
  process.env.KESTRUN_E2E_DATA_DIR = mkdtempSync(path.join(tmpdir(), 'kestrun-voice-'));
  process.env.KESTRUN_E2E_OWNS_DATA_DIR = '1';
}
const dataDir = process.env.KESTRUN_E2E_DATA_DIR;

if (!existsSync(path.join(webRoot, 'index.html'))) {
  throw new Error(`No built client in ${webRoot}: run "npm run build" in the repository root first.`);
}

const shellQuote = (value: string) => `'${value.replace(/'/g, `'\\''`)}'`;
const voiceFolder = path.join(dataDir, 'voice');
// The keys both servers read, made before either starts.
if (!existsSync(path.join(voiceFolder, 'api-secret'))) {
  execFileSync(path.join(repoRoot, 'scripts/voice-server.sh'), ['keys', dataDir]);
}

export default defineConfig({
  testDir: 'voice',
  testMatch: '*.spec.ts',
  outputDir: path.join(junitDir, 'e2e-voice-artifacts'),
  globalTeardown: './browser/support/globalTeardown.ts',
  workers: 1,
  fullyParallel: false,
  retries: 0,
  forbidOnly: Boolean(process.env.CI),
  timeout: 60_000,
  reporter: [['list'], ['junit', { outputFile: path.join(junitDir, 'e2e-voice.xml') }]],
  use: {
    baseURL: SERVER_ORIGIN,
    browserName: 'chromium',
    headless: true,
    locale: 'de-DE',
    screenshot: 'only-on-failure',
    permissions: ['microphone', 'camera'],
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
        '--use-fake-ui-for-media-stream',
        '--use-fake-device-for-media-stream',
        '--allow-loopback-in-peer-connection',
        '--autoplay-policy=no-user-gesture-required',
      ],
    },
  },
  webServer: [
    {
      command: `scripts/voice-server.sh run ${shellQuote(dataDir)}`,
      cwd: repoRoot,
      url: 'http://127.0.0.1:7880/',
      reuseExistingServer: false,
      timeout: 60_000,
      stdout: 'pipe',
      stderr: 'pipe',
    },
    {
      command: [
        shellQuote(serverBinary),
        `--listen 127.0.0.1:${SERVER_PORT}`,
        `--data-dir ${shellQuote(dataDir)}`,
        `--web-root ${shellQuote(webRoot)}`,
        `--public-url ${SERVER_ORIGIN}`,
        '--auth-rate-per-address 1000',
        '--log-level warn',
        `--voice-api-key "$(cat ${shellQuote(path.join(voiceFolder, 'api-key'))})"`,
        `--voice-api-secret-file ${shellQuote(path.join(voiceFolder, 'api-secret'))}`,
      ].join(' '),
      cwd: repoRoot,
      url: `${SERVER_ORIGIN}/api/healthz`,
      reuseExistingServer: false,
      timeout: 60_000,
      stdout: 'pipe',
      stderr: 'pipe',
      gracefulShutdown: { signal: 'SIGTERM', timeout: 5_000 },
    },
  ],
});
