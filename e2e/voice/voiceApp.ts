import { expect, type Browser, type Page } from '@playwright/test';
import type { SignedUp } from '../browser/support/community';

// What the voice tests share: a signed-in page with the test look into the voice session.

/** A browser context of its own, signed in as `user`, with the test look into the voice session. */
export async function openApp(browser: Browser, user: SignedUp): Promise<Page> {
  const context = await browser.newContext({ permissions: ['microphone', 'camera'] });
  await context.addInitScript(
    ({ token, record }) => {
      localStorage.setItem('kestrun_token', token);
      localStorage.setItem('kestrun_user', record);
      (window as unknown as { __KESTRUN_TEST__: boolean }).__KESTRUN_TEST__ = true;
    },
    { token: user.token, record: JSON.stringify(user.user) },
  );
  const page = await context.newPage();
  await page.goto('/app');
  await expect(page.getByText('Wähle einen Kanal oder starte eine Unterhaltung')).toBeVisible();
  return page;
}

export async function openServer(page: Page, name: string) {
  await page.getByRole('button', { name, exact: true }).click();
}

/** The tile of `userId` on this page. */
export const tileOf = (page: Page, userId: string) =>
  page.locator(`[data-testid="voice-tile"][data-user-id="${userId}"]`);

/** What this page decodes of `identity`'s camera or screen; undefined while none arrives. */
export async function inboundVideo(page: Page, identity: string, source: 'camera' | 'screen') {
  const all = await page.evaluate(() => window.__kestrunVoice!.inboundVideo());
  return all.find((entry) => entry.identity === identity && entry.source === source);
}

/** Frames of `identity`'s camera or screen that this page decoded over a second. */
export async function framesPerSecond(page: Page, identity: string, source: 'camera' | 'screen'): Promise<number> {
  const before = (await inboundVideo(page, identity, source))?.framesDecoded ?? 0;
  await page.waitForTimeout(1000);
  return ((await inboundVideo(page, identity, source))?.framesDecoded ?? 0) - before;
}

/** What reached this page of `identity`'s sound so far: bytes, and the energy of what it played. */
export async function inboundSound(page: Page, identity: string, source: 'microphone' | 'screen' = 'microphone') {
  const all = await page.evaluate((wanted) => window.__kestrunVoice!.inboundAudio(wanted), source);
  const entry = all.find((candidate) => candidate.identity === identity);
  return { bytesReceived: entry?.bytesReceived ?? 0, totalAudioEnergy: entry?.totalAudioEnergy ?? 0 };
}

/**
 * The loudest moment of `identity`'s sound as this page decodes it, listened to for `ms`: the largest RMS of
 * the analyser's windows (0 is silence; a full-scale sine has about 0.7). Listening catches a short beep too.
 */
export function loudestSound(
  page: Page,
  identity: string,
  source: 'microphone' | 'screen' = 'microphone',
  ms = 1500,
): Promise<number> {
  return page.evaluate(
    async ({ identity, source, ms }) => {
      const track = await window.__kestrunVoice!.inboundAudioTrack(identity, source);
      if (!track) return 0;
      const context = new AudioContext();
      const analyser = context.createAnalyser();
      context.createMediaStreamSource(new MediaStream([track])).connect(analyser);
      const samples = new Float32Array(analyser.fftSize);
      let loudest = 0;
      for (let waited = 0; waited < ms; waited += 50) {
        await new Promise((resolve) => setTimeout(resolve, 50));
        analyser.getFloatTimeDomainData(samples);
        const rms = Math.sqrt(samples.reduce((sum, sample) => sum + sample * sample, 0) / samples.length);
        loudest = Math.max(loudest, rms);
      }
      await context.close();
      return loudest;
    },
    { identity, source, ms },
  );
}
