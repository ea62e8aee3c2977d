import { expect, test, type BrowserContext, type Page } from '@playwright/test';
import { openAppAs, sharedServer, type AppWindow } from './support/community';

// What the user sees of the live connection, and that no typed text is lost on the way: not when the
// connection is gone, and not when the backend refuses the message.

const CONNECTION_LOST = 'Verbindung getrennt – verbinde neu …';
const NOT_SENT = 'Keine Verbindung – die Nachricht wurde nicht gesendet und bleibt im Eingabefeld.';

const composer = (page: Page) => page.locator('.chat-input-form textarea');
const messageRow = (page: Page, text: string) => page.locator('.chat-message', { hasText: text });
const connectionBar = (page: Page) => page.getByRole('status').filter({ hasText: CONNECTION_LOST });

async function openChannel(app: AppWindow, serverName: string, channelName: string) {
  await app.page.getByRole('button', { name: serverName, exact: true }).click();
  await app.page.locator('.panel-item', { hasText: channelName }).click();
  await expect(app.page.locator('.chat-header-name')).toHaveText(channelName);
  await expect(composer(app.page)).toBeEnabled();
}

/** Every gateway socket the page opens, so the test can cut them. */
async function recordSockets(page: Page) {
  await page.addInitScript(() => {
    const sockets: WebSocket[] = [];
    const Original = window.WebSocket;
    class Recorded extends Original {
      constructor(url: string | URL, protocols?: string | string[]) {
        super(url, protocols);
        sockets.push(this);
      }
    }
    Object.assign(window, { WebSocket: Recorded, __sockets: sockets });
  });
  await page.reload();
}

/** The network goes away and the socket with it; the client keeps trying until it is back. */
async function cut(context: BrowserContext, page: Page) {
  await context.setOffline(true);
  await page.evaluate(() => (window as unknown as { __sockets: WebSocket[] }).__sockets.forEach((s) => s.close()));
}

test('a lost connection shows the bar until it is back, and a message typed meanwhile is kept', async ({
  browser,
  request,
}) => {
  test.setTimeout(45_000);
  const { member, server, talk } = await sharedServer(request, 'Verbindung');
  const app = await openAppAs(browser, member);
  await recordSockets(app.page);
  await openChannel(app, server.name, talk.name);
  await expect(app.page.getByText(CONNECTION_LOST)).toHaveCount(0);

  await cut(app.context, app.page);
  await expect(connectionBar(app.page)).toBeVisible();
  await expect(connectionBar(app.page)).toHaveAttribute('aria-live', 'polite');

  await composer(app.page).fill('Geschrieben ohne Netz');
  await composer(app.page).press('Enter');
  await expect(app.page.getByText(NOT_SENT)).toBeVisible();
  await expect(composer(app.page)).toHaveValue('Geschrieben ohne Netz');

  await app.context.setOffline(false);
  await expect(app.page.getByText(CONNECTION_LOST)).toHaveCount(0, { timeout: 15_000 });
  await composer(app.page).press('Enter');
  await expect(messageRow(app.page, 'Geschrieben ohne Netz')).toHaveCount(1);
  await expect(composer(app.page)).toHaveValue('');
  await app.context.close();
});

test('a message refused by slow mode comes back into the composer beside the countdown', async ({
  browser,
  request,
}) => {
  const { owner, member, server, talk } = await sharedServer(request, 'Langsam');
  const slow = await request.patch(`/api/servers/${server.id}/channels/${talk.id}`, {
    data: { slowmode_seconds: 30 },
    headers: { Authorization: `Bearer ${owner.token}` },
  });
  expect(slow.ok()).toBe(true);
  const app = await openAppAs(browser, member);
  await openChannel(app, server.name, talk.name);

  await composer(app.page).fill('eins');
  await composer(app.page).press('Enter');
  await expect(messageRow(app.page, 'eins')).toBeVisible();
  await expect(composer(app.page)).toHaveValue('');

  // The client's own countdown starts only with the backend's answer, so this one reaches the backend.
  await composer(app.page).fill('zwei, zu früh');
  await composer(app.page).press('Enter');
  await expect(app.page.locator('.chat-input-form')).toContainText(/⏱️ \d+s/);
  await expect(composer(app.page)).toHaveValue('zwei, zu früh');
  await expect(messageRow(app.page, 'zwei, zu früh')).toHaveCount(0);

  await app.context.close();
});

test('text typed while a refusal is on its way is kept beside the refused one', async ({ browser, request }) => {
  const { owner, member, server, news } = await sharedServer(request, 'Gesperrt');
  // Words of the server's AutoMod are refused by the backend, however fast the client sends.
  const automod = await request.put(`/api/servers/${server.id}/automod`, {
    data: { enabled: true, banned_words: ['verboten'] },
    headers: { Authorization: `Bearer ${owner.token}` },
  });
  expect(automod.ok(), await automod.text()).toBe(true);
  const app = await openAppAs(browser, member);

  // The refusal is held back until the next text is typed, as on a slow network.
  await app.page.addInitScript(() => {
    type Add = (this: EventTarget, type: string, listener: unknown, options?: unknown) => void;
    const original = Object.getOwnPropertyDescriptor(EventTarget.prototype, 'addEventListener')?.value as Add;
    const held: (() => void)[] = [];
    Object.assign(window, { __held: held, __release: () => held.splice(0).forEach((deliver) => deliver()) });
    WebSocket.prototype.addEventListener = function (
      this: WebSocket,
      type: string,
      listener: unknown,
      options?: unknown,
    ) {
      const add = (...args: [string, unknown, unknown]) => original.call(this, ...args);
      if (type !== 'message' || typeof listener !== 'function') return add(type, listener, options);
      const deliver = listener as (event: Event) => void;
      const holding = (event: Event) => {
        const data: unknown = (event as MessageEvent).data;
        if (typeof data === 'string' && data.includes('"automod_blocked"')) held.push(() => deliver.call(this, event));
        else deliver.call(this, event);
      };
      return add(type, holding, options);
    };
  });
  await app.page.reload();
  await openChannel(app, server.name, news.name);

  await composer(app.page).fill('das ist verboten');
  await composer(app.page).press('Enter');
  await app.page.waitForFunction(() => (window as unknown as { __held: unknown[] }).__held.length > 0);
  await expect(composer(app.page)).toHaveValue('');
  await composer(app.page).fill('Nächster Gedanke');
  await app.page.evaluate(() => (window as unknown as { __release: () => void }).__release());

  await expect(app.page.getByRole('status').filter({ hasText: /gesperrt|blockiert/ })).toBeVisible();
  await expect(composer(app.page)).toHaveValue('das ist verboten\nNächster Gedanke');
  await expect(messageRow(app.page, 'das ist verboten')).toHaveCount(0);

  await app.context.close();
});
