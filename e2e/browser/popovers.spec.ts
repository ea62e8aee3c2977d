import { expect, test, type Locator, type Page } from '@playwright/test';
import { gatewayWriter, openAppAs, sharedServer } from './support/community';

// Menus, pickers and the profile card stay inside the window, also a narrow one and one that shrinks.

const composer = (page: Page) => page.locator('.chat-input-form textarea');

async function openChannel(page: Page, serverName: string, channelName: string) {
  await page.getByRole('button', { name: serverName, exact: true }).click();
  await page.locator('.panel-item', { hasText: channelName }).click();
  await expect(page.locator('.chat-header-name')).toHaveText(channelName);
  await expect(composer(page)).toBeEnabled();
}

/** Fails unless all of the element's box is inside the page's window. */
async function expectInsideWindow(page: Page, element: Locator) {
  await expect(element).toBeVisible();
  // The placement follows a resize in the next frame.
  await expect
    .poll(async () => {
      const box = await element.boundingBox();
      const { width, height } = page.viewportSize()!;
      return box !== null && box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height;
    })
    .toBe(true);
}

async function setUp(browser: Parameters<typeof openAppAs>[0], request: Parameters<typeof sharedServer>[0]) {
  const { owner, member, server, talk } = await sharedServer(request, 'Rand');
  const writer = await gatewayWriter(owner.token);
  await writer.sayMany(talk.id, ['erste Nachricht', 'zweite Nachricht', 'letzte Nachricht']);
  writer.close();
  const app = await openAppAs(browser, member);
  // A window a third of a wide screen wide, as with three windows side by side.
  await app.page.setViewportSize({ width: 640, height: 600 });
  await openChannel(app.page, server.name, talk.name);
  return { app, owner };
}

test('the reaction picker from the hover bar and the message menu stay inside a narrow window', async ({
  browser,
  request,
}) => {
  const { app } = await setUp(browser, request);
  const { page } = app;
  const last = page.locator('.chat-message', { hasText: 'letzte Nachricht' });

  // Right-clicked at the bottom right corner of the message, the menu opens up and to the left.
  const box = (await last.boundingBox())!;
  await last.click({ button: 'right', position: { x: box.width - 4, y: box.height - 2 } });
  const menu = page.getByRole('menu', { name: 'Nachricht' });
  await expectInsideWindow(page, menu);
  await page.keyboard.press('Escape');
  await expect(menu).toHaveCount(0);

  await last.hover();
  await last.locator('.msg-hover-actions').getByTitle('Reaktion').click();
  const picker = page.getByRole('dialog', { name: 'Emojis' });
  await expectInsideWindow(page, picker);

  // The window shrinks while the picker is open: it moves in with it.
  await page.setViewportSize({ width: 420, height: 520 });
  await expectInsideWindow(page, picker);
  await app.context.close();
});

test("the composer's emoji picker and the profile card stay inside a narrow window", async ({ browser, request }) => {
  const { app, owner } = await setUp(browser, request);
  const { page } = app;

  await page.getByRole('button', { name: 'Emoji', exact: true }).click();
  await expectInsideWindow(page, page.getByRole('dialog', { name: 'Emojis' }));
  await page.getByRole('button', { name: 'Emoji', exact: true }).click();
  await expect(page.getByRole('dialog', { name: 'Emojis' })).toHaveCount(0);

  await page
    .getByRole('button', { name: `Profil von ${owner.username}` })
    .first()
    .click();
  const card = page.getByRole('dialog', { name: `Profil von ${owner.username}` });
  await expectInsideWindow(page, card);
  // Narrower than the card itself: it is capped to the window and stays in it.
  await page.setViewportSize({ width: 340, height: 480 });
  await expectInsideWindow(page, card);
  await app.context.close();
});
