import { expect, test, type Browser, type BrowserContext, type Page } from '@playwright/test';
import { gatewayWriter, openAppAs, sharedServer, type SignedUp } from './support/community';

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

/** The member's app with the channel open, its sockets recorded. */
async function openWithSockets(browser: Browser, member: SignedUp, serverName: string, channelName: string) {
  const window = await openAppAs(browser, member);
  await recordSockets(window.page);
  await window.page.reload();
  await window.page.getByRole('button', { name: serverName, exact: true }).click();
  await window.page.locator('.panel-item', { hasText: channelName }).click();
  return window;
}

/** The network goes away and the socket with it; the store keeps trying until the network is back. */
async function cut(context: BrowserContext, page: Page) {
  await context.setOffline(true);
  await page.evaluate(() => (window as unknown as { __sockets: WebSocket[] }).__sockets.forEach((s) => s.close()));
}

test('after a broken connection every message written meanwhile appears in order', async ({ browser, request }) => {
  test.setTimeout(60_000);
  const { owner, member, server, talk } = await sharedServer(request, 'Wiederkehr');
  const writer = await gatewayWriter(owner.token);
  await writer.say(talk.id, 'Vor der Lücke');

  const { context, page } = await openWithSockets(browser, member, server.name, talk.name);
  await expect(page.locator('.msg-body', { hasText: 'Vor der Lücke' })).toBeVisible();

  await cut(context, page);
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

test('after a very long absence the newest messages show and older ones load on scrolling up', async ({
  browser,
  request,
}) => {
  test.setTimeout(60_000);
  const { owner, member, server, talk } = await sharedServer(request, 'Lange weg');
  const writer = await gatewayWriter(owner.token);
  await writer.say(talk.id, 'Ganz früher');
  const { context, page } = await openWithSockets(browser, member, server.name, talk.name);
  await expect(page.locator('.msg-body', { hasText: 'Ganz früher' })).toBeVisible();

  await cut(context, page);
  const missed = Array.from({ length: 1001 }, (_, i) => `Verpasst ${i + 1}`);
  await writer.sayMany(talk.id, missed);
  await context.setOffline(false);

  // More than the backend sends after an absence: the newest history replaces the list.
  await expect(page.locator('.msg-body', { hasText: 'Verpasst 1001' })).toBeVisible({ timeout: 15_000 });
  expect(await bodies(page)).toEqual(missed.slice(-100));

  // At the top of the list the messages before load, 50 at a time, in order above the others.
  const list = page.getByLabel('Nachrichten', { exact: true });
  await expect(async () => {
    await list.evaluate((box) => {
      box.scrollTop = 0;
      box.dispatchEvent(new Event('scroll'));
    });
    expect((await bodies(page)).length).toBeGreaterThanOrEqual(200);
  }).toPass({ timeout: 15_000 });
  const shown = await bodies(page);
  expect(shown).toEqual(missed.slice(-shown.length));
  writer.close();
});
