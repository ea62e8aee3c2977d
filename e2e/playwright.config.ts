import path from 'node:path';
import { defineConfig } from '@playwright/test';
import { chromiumArgs, chromiumPath, junitDir, kestrunServer, runDataDir } from './browser/support/playwrightSetup';
import { SERVER_ORIGIN } from './browser/support/server';

// Browser tests: Debian's Chromium against a real kestrun-server on loopback that serves the built client.
// The environment it reads is listed in browser/support/playwrightSetup.ts.

const dataDir = runDataDir('kestrun-e2e-');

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
    launchOptions: { executablePath: chromiumPath, args: chromiumArgs },
  },
  webServer: kestrunServer(dataDir),
});
