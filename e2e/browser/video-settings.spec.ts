import { expect, test, type Locator } from '@playwright/test';
import { signIn } from './support/page';
import { registerThroughApi } from './support/server';

// Chromium's generated camera stands in for a real one (see the switches in support/playwrightSetup.ts).

/** Whether the video element shows moving frames from its stream. */
function isPlaying(video: Locator) {
  return video.evaluate(
    (element: HTMLVideoElement) =>
      element.srcObject !== null && !element.paused && element.readyState >= 2 && element.videoWidth > 0,
  );
}

test('the video settings preview the camera and keep the chosen preset and rate', async ({ page, request }) => {
  const account = await registerThroughApi(request);
  await page.goto('/login');
  await signIn(page, account.email, account.password);
  await expect(page).toHaveURL('/app');

  await page.getByTitle('Einstellungen', { exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Einstellungen' });
  // The settings open on the profile; the video tab is one of the account tabs.
  await expect(dialog.getByRole('tab', { selected: true })).toHaveText('👤 Profil');
  await dialog.getByRole('tab', { name: '📷 Video & Stream' }).click();
  const camera = dialog.getByRole('region', { name: '📷 Kamera' });

  await camera.getByRole('button', { name: '○ AUS' }).click();
  await expect(camera.getByRole('button', { name: '● AN' })).toBeVisible();
  const video = camera.getByLabel('Kamera-Vorschau');
  await expect.poll(() => isPlaying(video)).toBe(true);
  const caption = camera.locator('.camera-preview-caption');
  // Nothing chosen yet: the camera is asked for 1920 × 1080.
  await expect(caption).toHaveText(/^1920x1080 @ \d+fps ✓$/);
  // The caption names what the camera delivers, which is what the video shows.
  const shown = await video.evaluate((element: HTMLVideoElement) => `${element.videoWidth}x${element.videoHeight}`);
  expect(await caption.textContent()).toMatch(new RegExp(`^${shown} @ `));

  await camera.getByRole('button', { name: '720p Gut' }).click();
  await camera.getByRole('button', { name: '60 FPS' }).click();
  await expect(camera.getByText('Automatische Bitrate: 4.400 kbps')).toBeVisible();
  // The preview follows the new choice at once.
  await expect(caption).toHaveText(/^1280x720 @ \d+fps ✓$/);
  await expect.poll(() => isPlaying(video)).toBe(true);

  await dialog.getByRole('button', { name: 'Einstellungen speichern' }).click();
  await expect(dialog.getByRole('button', { name: '✓ Gespeichert!' })).toBeVisible();

  await page.reload();
  await expect(page).toHaveURL('/app');
  const stored = await page.evaluate(
    () => JSON.parse(localStorage.getItem('kestrun_video_settings') ?? 'null') as unknown,
  );
  expect(stored).toMatchObject({ camQuality: '720p', camWidth: 1280, camHeight: 720, camFps: 60 });

  await page.getByTitle('Einstellungen', { exact: true }).click();
  await dialog.getByRole('tab', { name: '📷 Video & Stream' }).click();
  const reopened = dialog.getByRole('region', { name: '📷 Kamera' });
  await expect(reopened.getByRole('button', { name: '720p Gut' })).toHaveAttribute('aria-pressed', 'true');
  await expect(reopened.getByRole('button', { name: '60 FPS' })).toHaveAttribute('aria-pressed', 'true');
  await expect(reopened.getByRole('button', { name: '○ AUS' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
});
