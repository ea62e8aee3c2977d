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
import { SERVER_ORIGIN } from './browser/support/server';

// Voice tests: several Chromium users talk through the real voice server and a real kestrun-server. Run it
// through voice/in-namespace.sh so that WebRTC stays on a loopback of its own:
//   voice/in-namespace.sh npx playwright test --config playwright.voice.config.ts
// The voice server listens on 127.0.0.1:7880 (7881/tcp, 7882/udp) inside the namespace.

const dataDir = runDataDir('kestrun-voice-');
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
