import { expect, test, type Page } from '@playwright/test';
import { channelsOf, createServer, joinServer } from '../browser/support/community';
import { registerThroughApi } from '../browser/support/server';
import { framesPerSecond, inboundVideo, openApp, openServer, tileOf } from './voiceApp';

// Camera and screen share in the browser, through the real voice server. Chromium's fake devices stand in
// for the camera and for the picked screen (a moving test picture, with a tone as the screen's audio).

/** The picture size of the video element in that surface once it plays; 0 while it shows nothing. */
async function shownWidth(page: Page, userId: string, surface: string): Promise<number> {
  return page
    .locator(`[data-testid="voice-tile"][data-user-id="${userId}"] [data-testid="${surface}"] video`)
    .evaluate((video: HTMLVideoElement) => (video.paused ? 0 : video.videoWidth))
    .catch(() => 0);
}

/** Bytes of `identity`'s screen audio that reached this page over a second. */
async function screenAudioBytesPerSecond(page: Page, identity: string): Promise<number> {
  const read = async () =>
    (await page.evaluate(() => window.__kestrunVoice!.inboundAudio('screen'))).find(
      (entry) => entry.identity === identity,
    )?.bytesReceived ?? 0;
  const before = await read();
  await page.waitForTimeout(1000);
  return (await read()) - before;
}

test('a member’s camera and shared screen reach the other member, and go again when stopped', async ({
  browser,
  request,
}) => {
  test.setTimeout(120_000);
  const [a, b] = [await registerThroughApi(request), await registerThroughApi(request)];
  const server = await createServer(request, a, `Bilder ${a.username}`);
  await joinServer(request, b, server.invite_code);
  const voice = (await channelsOf(request, a, server.id)).find((channel) => channel.type === 'voice')!;

  const [pageA, pageB] = [await openApp(browser, a), await openApp(browser, b)];
  for (const page of [pageA, pageB]) {
    await openServer(page, server.name);
    await page.locator('.channel-name', { hasText: voice.name }).click();
    await expect(page.getByTestId('voice-status')).toHaveText('● Verbunden', { timeout: 20_000 });
  }
  const tileOfAOnB = tileOf(pageB, a.user.id);
  await expect(tileOfAOnB).toBeVisible({ timeout: 20_000 });

  // A's camera: B decodes it and shows it on A's tile.
  await pageA.getByTestId('voice-camera').click();
  await expect(pageA.getByTestId('voice-camera')).toHaveText(/Kamera AN/);
  await expect(tileOf(pageA, a.user.id).getByTestId('voice-camera-video')).toBeVisible({ timeout: 20_000 });
  await expect(tileOfAOnB.getByTestId('voice-camera-video')).toBeVisible({ timeout: 20_000 });
  await expect.poll(() => framesPerSecond(pageB, a.user.id, 'camera'), { timeout: 20_000 }).toBeGreaterThan(5);
  await expect.poll(() => shownWidth(pageB, a.user.id, 'voice-camera-video'), { timeout: 10_000 }).toBeGreaterThan(0);

  // A shares a screen: B shows it whole with the camera in the corner, decodes it and hears its audio.
  await pageA.getByTestId('voice-stream').click();
  await expect(pageA.getByTestId('voice-stream')).toHaveText(/Stopp/, { timeout: 20_000 });
  await expect(tileOfAOnB.getByTestId('voice-screen-video')).toBeVisible({ timeout: 20_000 });
  await expect(tileOfAOnB.getByTestId('voice-camera-pip')).toBeVisible();
  await expect.poll(() => framesPerSecond(pageB, a.user.id, 'screen'), { timeout: 20_000 }).toBeGreaterThan(5);
  const screenSize = await inboundVideo(pageB, a.user.id, 'screen');
  expect(screenSize?.frameWidth).toBeGreaterThan(0);
  await expect.poll(() => shownWidth(pageB, a.user.id, 'voice-screen-video'), { timeout: 10_000 }).toBeGreaterThan(0);
  await expect.poll(() => shownWidth(pageB, a.user.id, 'voice-camera-pip'), { timeout: 10_000 }).toBeGreaterThan(0);
  await expect.poll(() => screenAudioBytesPerSecond(pageB, a.user.id), { timeout: 20_000 }).toBeGreaterThan(1000);
  // The screen's audio gets its own volume on B's side.
  await tileOfAOnB.hover();
  await expect(tileOfAOnB.getByLabel('Stream-Lautstärke')).toBeVisible();
  // The camera keeps arriving beside the screen.
  expect(await framesPerSecond(pageB, a.user.id, 'camera')).toBeGreaterThan(5);

  // The statistics of the shown screen, asked for on B's tile.
  await tileOfAOnB.getByRole('button', { name: 'Stream-Statistik' }).click();
  await expect(tileOfAOnB.getByTestId('voice-stream-stats')).toHaveText(/^\d+x\d+ · \d+ fps · [\d.]+ kbps$/, {
    timeout: 10_000,
  });

  // A stops sharing: the screen leaves B's tile and B's tracks, the camera stays.
  await pageA.getByTestId('voice-stream').click();
  await expect(pageA.getByTestId('voice-stream')).toHaveText(/Stream/);
  await expect(tileOfAOnB.getByTestId('voice-screen-video')).toHaveCount(0, { timeout: 20_000 });
  await expect.poll(() => inboundVideo(pageB, a.user.id, 'screen'), { timeout: 10_000 }).toBeUndefined();
  await expect(tileOfAOnB.getByTestId('voice-camera-video')).toBeVisible();

  // A switches the camera off: B is back to the avatar.
  await pageA.getByTestId('voice-camera').click();
  await expect(tileOfAOnB.getByTestId('voice-camera-video')).toHaveCount(0, { timeout: 20_000 });
  await expect.poll(() => inboundVideo(pageB, a.user.id, 'camera'), { timeout: 10_000 }).toBeUndefined();
  expect(await pageB.evaluate(() => window.__kestrunVoice!.inboundVideo())).toEqual([]);

  for (const page of [pageA, pageB]) {
    await page.getByTestId('voice-leave').click();
    await page.context().close();
  }
});
