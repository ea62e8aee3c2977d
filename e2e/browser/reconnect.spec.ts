import { expect, test, type Page } from '@playwright/test';
import { gatewayWriter, openAppAs, sharedServer } from './support/community';

// A member whose connection broke sees, once it is back, every message written meanwhile: more than one
// page of them, in order, each once, below what it had.

/** Every gateway socket the page opens, and the frames it sent, for the test to cut and to read. */
function recordSockets(page: Page) {
  return page.addInitScript(() => {
    const sockets: WebSocket[] = [];
    const sent: string[] = [];
    const Original = window.WebSocket;
    class Recorded extends Original {
      constructor(url: string | URL, protocols?: string | string[]) {
        super(url, protocols);
        sockets.push(this);
      }
      override send(data: string) {
        sent.push(data);
        super.send(data);
      }
    }
    Object.assign(window, { WebSocket: Recorded, __sockets: sockets, __sent: sent });
  });
}

const bodies = (page: Page) => page.locator('.chat-message .msg-body').allInnerTexts();

test('after a broken connection every message written meanwhile appears in order', async ({ browser, request }) => {
  test.setTimeout(60_000);
  const { owner, member, server, talk } = await sharedServer(request, 'Wiederkehr');
  const writer = await gatewayWriter(owner.token);
  await writer.say(talk.id, 'Vor der Lücke');

  const { context, page } = await openAppAs(browser, member);
  await recordSockets(page);
  await page.reload();
  await page.getByRole('button', { name: server.name, exact: true }).click();
  await page.locator('.panel-item', { hasText: talk.name }).click();
  await expect(page.locator('.msg-body', { hasText: 'Vor der Lücke' })).toBeVisible();

  // The network goes away and the socket with it; the store keeps trying until the network is back.
  await context.setOffline(true);
  await page.evaluate(() => (window as unknown as { __sockets: WebSocket[] }).__sockets.forEach((s) => s.close()));
  const missed = Array.from({ length: 130 }, (_, i) => `Verpasst ${i + 1}`);
  await writer.sayMany(talk.id, missed);
  await page.waitForTimeout(1000);
  await expect(page.locator('.msg-body', { hasText: 'Verpasst 1' })).toHaveCount(0);
  await context.setOffline(false);

  await expect(page.locator('.msg-body', { hasText: 'Verpasst 130' })).toBeVisible({ timeout: 15_000 });
  const shown = await bodies(page);
  expect(shown.slice(shown.indexOf('Vor der Lücke'))).toEqual(['Vor der Lücke', ...missed]);
  // The re-join named the newest message held, so the list grew below it instead of being replaced.
  const sent = await page.evaluate(() => (window as unknown as { __sent: string[] }).__sent);
  const rejoin = sent
    .map((text) => JSON.parse(text) as Record<string, unknown>)
    .filter((frame) => frame.afterMessageId);
  expect(rejoin).toHaveLength(1);
  expect(rejoin[0]).toMatchObject({ type: 'join_channel', channelId: talk.id });

  // Live messages come as before.
  await writer.say(talk.id, 'Wieder da');
  await expect(page.locator('.msg-body', { hasText: 'Wieder da' })).toBeVisible();
  writer.close();
});
