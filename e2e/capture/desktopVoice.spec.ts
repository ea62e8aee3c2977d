import { expect, request as requests, test, type APIRequestContext, type Page } from '@playwright/test';
import { mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { channelsOf, createServer, joinServer, type SignedUp } from '../browser/support/community';
import { registerThroughApi } from '../browser/support/server';
import {
  framesPerSecond,
  inboundSound,
  inboundVideo,
  loudestSound,
  openApp,
  openServer,
  tileOf,
} from '../voice/voiceApp';
import {
  captureBinary,
  childrenRunning,
  DesktopHost,
  hostBinary,
  PageCommands,
  startSound,
  startXvfb,
  type Background,
} from './desktop';
import { hostPageScript, type InboundSound } from './hostPage';
import { distinctColours } from './pngColours';

// A call between the desktop app and a browser: the host's own client (its Chromium with stand-in camera
// and beeping microphone) and a member in Chromium sit in one voice channel of the real voice server. They
// hear each other, the member sees the host user's camera and the host's native screen share with the tone
// that plays on the host's desktop, and closing the host's window leaves none of its processes behind.
// The host starts once for the whole file; each test goes on from where the previous one left the call.

test.describe.configure({ mode: 'serial' });

let desktopUser: SignedUp;
let member: SignedUp;
let folder: string;
let commands: PageCommands;
let host: DesktopHost;
let page: Page;
let request: APIRequestContext;
const programs: Background[] = [];

test.beforeAll(async ({ browser }) => {
  request = await requests.newContext();
  [desktopUser, member] = [await registerThroughApi(request), await registerThroughApi(request)];
  const server = await createServer(request, desktopUser, `Anruf ${desktopUser.username}`);
  await joinServer(request, member, server.invite_code);
  const voice = (await channelsOf(request, desktopUser, server.id)).find((channel) => channel.type === 'voice')!;

  folder = mkdtempSync(path.join(tmpdir(), 'kestrun-desktop-voice-'));
  commands = await PageCommands.start(request);
  const { server: xvfb, display } = await startXvfb(1920, 1080);
  programs.push(xvfb);
  const sound = await startSound(folder);
  programs.push(sound.tone, sound.server);
  const script = path.join(folder, 'host-script.js');
  writeFileSync(script, hostPageScript(desktopUser, server.name, voice, commands.url));
  host = new DesktopHost(hostBinary, folder, script, { DISPLAY: display, ...sound.env });
  programs.unshift(host.process);

  page = await openApp(browser, member);
  await openServer(page, server.name);
  await page.locator('.channel-name', { hasText: voice.name }).click();
  await expect(page.getByTestId('voice-status')).toHaveText('● Verbunden', { timeout: 20_000 });
  expect(await host.next(60_000)).toBe('joined');
  await expect(tileOf(page, desktopUser.user.id)).toBeVisible({ timeout: 20_000 });
});

test.afterAll(async () => {
  await page?.context().close();
  for (const program of programs) await program.stop();
  // Whatever escaped the host's process group would outlive the run.
  for (const left of host?.processes() ?? []) {
    try {
      process.kill(left.pid, 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
  if (folder) rmSync(folder, { recursive: true, force: true });
  await request?.dispose();
});

/** What the host's page has received of the room's sound so far. */
async function heardOnDesktop(): Promise<InboundSound> {
  await commands.send('heard');
  const line = await host.next();
  expect(line).toMatch(/^heard /);
  return JSON.parse(line.slice('heard '.length)) as InboundSound;
}

/** How much more of a sound arrived over two seconds: bytes, and the energy of the decoded audio. */
async function growthOver2s(read: () => Promise<InboundSound>): Promise<InboundSound> {
  await expect.poll(async () => (await read()).bytesReceived, { timeout: 20_000 }).toBeGreaterThan(0);
  const before = await read();
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const after = await read();
  return {
    bytesReceived: after.bytesReceived - before.bytesReceived,
    totalAudioEnergy: after.totalAudioEnergy - before.totalAudioEnergy,
  };
}

/** The `<video>` in `surface` on the tile of `identity`, once it plays a picture: its size, else 0. */
async function playingWidth(identity: string, surface: string): Promise<number> {
  return tileOf(page, identity)
    .locator(`[data-testid="${surface}"] video`)
    .evaluate((video: HTMLVideoElement) =>
      !video.paused && video.readyState >= HTMLMediaElement.HAVE_CURRENT_DATA ? video.videoWidth : 0,
    )
    .catch(() => 0);
}

test('the desktop host’s user and the browser member hear each other', async () => {
  // The stand-in microphones beep. The member's browser has nowhere to play sound, so its statistics carry
  // no energy: it listens to what it decodes. The host's page plays the room's sound into the desktop's
  // sound server, so its statistics carry the energy of what it decoded, which silence would leave at 0.
  const onMemberPage = await growthOver2s(() => inboundSound(page, desktopUser.user.id));
  expect(onMemberPage.bytesReceived).toBeGreaterThan(1000);
  expect(await loudestSound(page, desktopUser.user.id)).toBeGreaterThan(0.05);

  const onDesktop = await growthOver2s(heardOnDesktop);
  expect(onDesktop.bytesReceived).toBeGreaterThan(1000);
  expect(onDesktop.totalAudioEnergy).toBeGreaterThan(0.01);
});

test('the member sees the camera that the desktop host’s user turns on', async () => {
  await commands.send('camera');
  expect(await host.next()).toBe('camera on');
  const tile = tileOf(page, desktopUser.user.id);
  await expect(tile.getByTestId('voice-camera-video')).toBeVisible({ timeout: 20_000 });
  await expect
    .poll(() => playingWidth(desktopUser.user.id, 'voice-camera-video'), { timeout: 20_000 })
    .toBeGreaterThan(0);
  await expect.poll(() => framesPerSecond(page, desktopUser.user.id, 'camera'), { timeout: 20_000 }).toBeGreaterThan(5);
  expect((await inboundVideo(page, desktopUser.user.id, 'camera'))?.frameWidth).toBeGreaterThan(0);
});

test('the member sees and hears the desktop host’s native screen share on its own tile', async () => {
  await commands.send('share monitor');
  expect(await host.next()).toBe('seated 200');
  expect(await host.next()).toBe('sharing');

  const screenId = `${desktopUser.user.id}-screen`;
  const video = tileOf(page, screenId).locator('[data-testid="voice-screen-video"] video');
  await expect(video).toBeVisible({ timeout: 30_000 });
  await expect.poll(() => playingWidth(screenId, 'voice-screen-video'), { timeout: 30_000 }).toBeGreaterThan(0);
  await expect.poll(() => framesPerSecond(page, desktopUser.user.id, 'screen'), { timeout: 30_000 }).toBeGreaterThan(5);
  const box = (await video.boundingBox())!;
  expect(box.width).toBeGreaterThan(100);
  expect(box.height).toBeGreaterThan(50);

  // The tone on the host's desktop (a sine of amplitude 0.5, about 0.35 RMS) arrives as the share's own sound.
  const tone = await growthOver2s(() => inboundSound(page, screenId));
  expect(tone.bytesReceived).toBeGreaterThan(1000);
  expect(await loudestSound(page, screenId)).toBeGreaterThan(0.1);

  // What the member's tile shows is the desktop, not a blank or black picture. The middle of the picture
  // leaves out the tile's name and buttons, which would count as colours of their own.
  const shot = test.info().outputPath('member-sees-desktop-share.png');
  const middle = { x: box.x + box.width / 4, y: box.y + box.height / 4, width: box.width / 2, height: box.height / 2 };
  await page.screenshot({ clip: middle, path: shot });
  await test.info().attach('member-sees-desktop-share.png', { path: shot, contentType: 'image/png' });
  expect(distinctColours(readFileSync(shot))).toBeGreaterThan(30);
});

test('closing the desktop host’s window ends the host, its browser and the capture', async () => {
  // Before: the search finds the browser on the host's own profile and the running capture.
  const running = host.processes();
  const profile = `--user-data-dir=${realpathSync(folder)}/data/`;
  // (The browser writes its process titles over its command lines, as one text with spaces.)
  expect(running.filter((entry) => entry.commandLine.join(' ').includes(profile))).not.toEqual([]);
  const capture = childrenRunning(realpathSync(captureBinary), host.process.pid);
  expect(capture).toHaveLength(1);
  expect(running.map((entry) => entry.pid)).toContain(capture[0]!.pid);

  await commands.send('close');
  await expect.poll(() => host.process.running(), { timeout: 15_000 }).toBe(false);
  await expect
    .poll(() => host.processes().map((entry) => `${entry.pid} ${entry.commandLine.join(' ')}`), { timeout: 15_000 })
    .toEqual([]);
  // The voice server lets the share and the user go, and the member's view with them.
  await expect(tileOf(page, `${desktopUser.user.id}-screen`)).toHaveCount(0, { timeout: 30_000 });
  await expect(tileOf(page, desktopUser.user.id)).toHaveCount(0, { timeout: 30_000 });
});
