import path from 'node:path';
import { defineConfig } from '@playwright/test';
import { chromiumArgs, chromiumPath, junitDir, kestrunServer, runDataDir } from '../browser/support/playwrightSetup';
import { SERVER_ORIGIN } from '../browser/support/server';

// Pictures of the client's main views for comparing two builds by eye or pixel by pixel; not part of the test
// run. Start it through screens.js, which names the folder the pictures go to.

const dataDir = runDataDir('kestrun-screens-');

export default defineConfig({
  testDir: '.',
  testMatch: 'views.screens.ts',
  outputDir: path.join(junitDir, 'screens-artifacts'),
  globalTeardown: '../browser/support/globalTeardown.ts',
  workers: 1,
  retries: 0,
  timeout: 120_000,
  reporter: [['list']],
  use: {
    baseURL: SERVER_ORIGIN,
    browserName: 'chromium',
    headless: true,
    locale: 'de-DE',
    timezoneId: 'Europe/Berlin',
    // One size and one pixel density, so that two runs give pictures of equal size.
    viewport: { width: 1280, height: 800 },
    deviceScaleFactor: 1,
    // Tiles are drawn whole: a tile redrawn in part can shade the edge of a rounded border a little differently.
    launchOptions: { executablePath: chromiumPath, args: [...chromiumArgs, '--disable-partial-raster'] },
  },
  webServer: kestrunServer(dataDir),
});
