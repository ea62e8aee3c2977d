import { expect, test, type Page } from '@playwright/test';
import { channelsOf, createServer, joinServer } from '../browser/support/community';
import { registerThroughApi, SERVER_ORIGIN } from '../browser/support/server';
import { openApp, openServer } from './voiceApp';

// Three members of one server talk through the real voice server. Chromium's fake microphone plays a tone,
// so a listener's inbound audio grows while a speaker is unmuted.

interface InboundAudio {
  identity: string;
  bytesReceived: number;
  packetsReceived: number;
  audioLevel: number;
  playing: boolean;
}

/** What this page receives from `identity`'s microphone. */
async function inboundFrom(page: Page, identity: string): Promise<InboundAudio | undefined> {
  const all = await page.evaluate(() => window.__kestrunVoice!.inboundAudio());
  return all.find((entry) => entry.identity === identity);
}

/** The bytes received from `identity` over a second of listening. */
async function bytesPerSecond(page: Page, identity: string): Promise<number> {
  const before = (await inboundFrom(page, identity))?.bytesReceived ?? 0;
  await page.waitForTimeout(1000);
  return ((await inboundFrom(page, identity))?.bytesReceived ?? 0) - before;
}

test('members hear each other, see mute and deafen, and the full channel refuses another', async ({
  browser,
  request,
}) => {
  const [a, b, c] = [
    await registerThroughApi(request),
    await registerThroughApi(request),
    await registerThroughApi(request),
  ];
  const server = await createServer(request, a, `Stimmen ${a.username}`);
  await joinServer(request, b, server.invite_code);
  await joinServer(request, c, server.invite_code);
  const voice = (await channelsOf(request, a, server.id)).find((channel) => channel.type === 'voice')!;
  const limited = await request.patch(`${SERVER_ORIGIN}/api/servers/${server.id}/channels/${voice.id}`, {
    headers: { Authorization: `Bearer ${a.token}` },
    data: { user_limit: 2 },
  });
  expect(limited.ok(), await limited.text()).toBe(true);

  const [pageA, pageB, pageC] = [await openApp(browser, a), await openApp(browser, b), await openApp(browser, c)];
  for (const page of [pageA, pageB, pageC]) await openServer(page, server.name);

  // A and B enter; each sees the other's tile once the room is joined.
  for (const page of [pageA, pageB]) {
    await page.locator('.channel-name', { hasText: voice.name }).click();
    await expect(page.getByTestId('voice-view')).toHaveAttribute('data-channel-id', voice.id);
  }
  await expect(pageA.locator(`[data-testid="voice-tile"][data-user-id="${b.user.id}"]`)).toBeVisible({
    timeout: 20_000,
  });
  await expect(pageB.locator(`[data-testid="voice-tile"][data-user-id="${a.user.id}"]`)).toBeVisible({
    timeout: 20_000,
  });

  // C, not in voice, sees both under the channel.
  const rowsOfC = pageC.getByTestId('voice-channel-user');
  await expect(rowsOfC.and(pageC.locator(`[data-user-id="${a.user.id}"]`))).toBeVisible();
  await expect(rowsOfC.and(pageC.locator(`[data-user-id="${b.user.id}"]`))).toBeVisible();

  // B hears A: bytes and the audio level of A's microphone arrive.
  await expect.poll(() => bytesPerSecond(pageB, a.user.id), { timeout: 20_000 }).toBeGreaterThan(1000);
  await expect
    .poll(async () => (await inboundFrom(pageB, a.user.id))?.audioLevel ?? 0, { timeout: 10_000 })
    .toBeGreaterThan(0.01);

  // A mutes: B sees it, and A's audio stops reaching B.
  await pageA.getByTestId('voice-mute').click();
  await expect(pageB.locator(`[data-testid="voice-tile"][data-user-id="${a.user.id}"]`)).toHaveAttribute(
    'data-muted',
    'true',
  );
  await expect.poll(() => bytesPerSecond(pageB, a.user.id), { timeout: 10_000 }).toBeLessThan(200);

  // A unmutes again; B deafens, which mutes B as well: A sees B muted.
  await pageA.getByTestId('voice-mute').click();
  await expect.poll(() => bytesPerSecond(pageB, a.user.id), { timeout: 10_000 }).toBeGreaterThan(1000);
  await pageB.getByTestId('voice-deafen').click();
  await expect(pageA.locator(`[data-testid="voice-tile"][data-user-id="${b.user.id}"]`)).toHaveAttribute(
    'data-muted',
    'true',
  );
  // Deafened, B plays nothing of A although A's audio still arrives.
  await expect.poll(async () => (await inboundFrom(pageB, a.user.id))?.playing).toBe(false);
  expect(await bytesPerSecond(pageB, a.user.id)).toBeGreaterThan(1000);

  // The channel holds two: C is refused with the server's text.
  await pageC.locator('.channel-name', { hasText: voice.name }).click();
  await expect(pageC.getByText('Voice-Channel ist voll')).toBeVisible();

  // A and B leave; C sees the rows go.
  for (const page of [pageA, pageB]) {
    await page.getByTestId('voice-leave').click();
    await expect(page.getByTestId('voice-view')).toBeHidden();
  }
  await expect(rowsOfC).toHaveCount(0);
  for (const page of [pageA, pageB, pageC]) await page.context().close();
});
