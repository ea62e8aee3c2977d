import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { defineConfig, type PlaywrightTestConfig } from '@playwright/test';
import {
  chromiumArgs,
  chromiumPath,
  junitDir,
  kestrunServer,
  repoRoot,
  runDataDir,
  shellQuote,
} from '../browser/support/playwrightSetup';
import { SERVER_ORIGIN } from '../browser/support/server';

// What the suites that meet in a voice room share: the real voice server on 127.0.0.1:7880 (7881/tcp,
// 7882/udp) and a kestrun-server that signs its tokens, both with keys made before either starts, and
// Chromium users with fake media. Run them through voice/in-namespace.sh so WebRTC stays on a loopback of
// its own.

/** The suite `name` ("voice" → e2e-voice.xml) of the specs in `testDir`. */
export function roomTestConfig(name: string, testDir: string, timeout: number): PlaywrightTestConfig {
  const dataDir = runDataDir(`kestrun-${name}-`);
  const voiceFolder = path.join(dataDir, 'voice');
  if (!existsSync(path.join(voiceFolder, 'api-secret'))) {
    execFileSync(path.join(repoRoot, 'scripts/voice-server.sh'), ['keys', dataDir]);
  }
  return defineConfig({
    testDir,
    testMatch: '*.spec.ts',
    outputDir: path.join(junitDir, `e2e-${name}-artifacts`),
    globalTeardown: './browser/support/globalTeardown.ts',
    workers: 1,
    fullyParallel: false,
    retries: 0,
    forbidOnly: Boolean(process.env.CI),
    timeout,
    reporter: [['list'], ['junit', { outputFile: path.join(junitDir, `e2e-${name}.xml`) }]],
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
}
