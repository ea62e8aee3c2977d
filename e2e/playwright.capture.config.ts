import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { defineConfig } from '@playwright/test';
import {
  chromiumArgs,
  chromiumPath,
  junitDir,
  kestrunServer,
  repoRoot,
  runDataDir,
  shellQuote,
} from './browser/support/playwrightSetup';
import { SERVER_ORIGIN, SERVER_PORT } from './browser/support/server';

// The desktop host's native screen share: the host under Xvfb captures the screen and a PulseAudio tone
// with kestrun-capture and publishes them to the real voice server, where Chromium watches. Run it in the
// voice tests' network namespace, with the backend on the port that the host's built-in client calls:
//   KESTRUN_E2E_PORT=8080 voice/in-namespace.sh npx playwright test --config playwright.capture.config.ts
// (npm run test:capture does exactly that).

if (SERVER_PORT !== 8080) {
  throw new Error('The desktop host calls the backend at 127.0.0.1:8080: set KESTRUN_E2E_PORT=8080.');
}

const dataDir = runDataDir('kestrun-capture-');
const voiceFolder = path.join(dataDir, 'voice');
if (!existsSync(path.join(voiceFolder, 'api-secret'))) {
  execFileSync(path.join(repoRoot, 'scripts/voice-server.sh'), ['keys', dataDir]);
}

export default defineConfig({
  testDir: 'capture',
  testMatch: '*.spec.ts',
  outputDir: path.join(junitDir, 'e2e-capture-artifacts'),
  globalTeardown: './browser/support/globalTeardown.ts',
  workers: 1,
  fullyParallel: false,
  retries: 0,
  forbidOnly: Boolean(process.env.CI),
  timeout: 180_000,
  reporter: [['list'], ['junit', { outputFile: path.join(junitDir, 'e2e-capture.xml') }]],
  use: {
    baseURL: SERVER_ORIGIN,
    browserName: 'chromium',
    headless: true,
    locale: 'de-DE',
    screenshot: 'only-on-failure',
    permissions: ['microphone'],
    launchOptions: {
      executablePath: chromiumPath,
      args: [...chromiumArgs, '--allow-loopback-in-peer-connection', '--autoplay-policy=no-user-gesture-required'],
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
    kestrunServer(dataDir, [
      `--voice-api-key "$(cat ${shellQuote(path.join(voiceFolder, 'api-key'))})"`,
      `--voice-api-secret-file ${shellQuote(path.join(voiceFolder, 'api-secret'))}`,
    ]),
  ],
});
