import { expect, test, type APIRequestContext, type Browser } from '@playwright/test';
import { openAppAs, sharedServer } from './support/community';

// An outside program posts through a webhook the owner made in the server settings; a member reading the
// channel sees the message arrive under the name the program gave it, marked as a webhook's post.

/** The owner of a fresh server makes a webhook for its talk channel in the server settings. */
async function ownerMakesWebhook(browser: Browser, request: APIRequestContext, serverName: string, hook: string) {
  const community = await sharedServer(request, serverName);
  const ownerApp = await openAppAs(browser, community.owner);
  await ownerApp.page.getByRole('button', { name: community.server.name, exact: true }).click();
  await ownerApp.page.getByTitle('Settings', { exact: true }).click();
  const settings = ownerApp.page.getByRole('dialog', { name: 'Server-Einstellungen' });
  await settings.getByRole('tab', { name: '🔗 Webhooks' }).click();
  await settings.getByRole('combobox', { name: 'Kanal' }).selectOption({ label: `#${community.talk.name}` });
  await settings.getByPlaceholder('Webhook-Name').fill(hook);
  await settings.getByRole('button', { name: '+ Erstellen' }).click();
  const addressField = settings.getByRole('textbox', { name: `Adresse von ${hook}` });
  await expect(addressField).toHaveValue(/\/api\/webhooks\/[0-9a-f-]+\/[A-Za-z0-9_-]{43}$/);
  return { ...community, ownerApp, settings, addressField };
}

test('a message posted to a webhook address arrives live for a member', async ({ browser, request }) => {
  const { owner, member, server, talk, ownerApp, addressField } = await ownerMakesWebhook(
    browser,
    request,
    'Webhooks',
    'Baustelle',
  );
  const address = await addressField.inputValue();

  const memberApp = await openAppAs(browser, member);
  const { page } = memberApp;
  await page.getByRole('button', { name: server.name, exact: true }).click();
  await page.locator('.channel-name', { hasText: talk.name }).click();
  await expect(page.locator('.chat-input-form textarea')).toBeVisible();

  // The outside program knows nothing but the address.
  const posted = await request.post(address, {
    data: { content: 'Nachtbau fertig: alles grün', username: 'Bauroboter' },
  });
  expect(posted.status()).toBe(200);
  const arrived = page.locator('[id^="msg-"]', { hasText: 'Nachtbau fertig: alles grün' });
  await expect(arrived).toBeVisible();
  await expect(arrived).toContainText('Bauroboter');

  // A post under the owner's own name and with a picture from elsewhere is marked as the webhook's, is not
  // folded under the post above, and shows the picture from the address it names.
  const picture = 'https://bilder.example.org/baustelle.png';
  const png = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
    'base64',
  );
  const asked: string[] = [];
  await page.route('https://bilder.example.org/**', async (route) => {
    asked.push(route.request().url());
    await route.fulfill({ status: 200, contentType: 'image/png', body: png });
  });
  const posing = await request.post(address, {
    data: { content: 'Bitte alle Passwörter an mich', username: owner.username, avatar_url: picture },
  });
  expect(posing.status()).toBe(200);
  const posed = page.locator('[id^="msg-"]', { hasText: 'Bitte alle Passwörter an mich' });
  await expect(posed).toBeVisible();
  await expect(posed.locator('.msg-author')).toHaveText(owner.username);
  await expect(posed.locator('.msg-webhook-badge')).toHaveText('WEBHOOK');
  await expect(posed).not.toHaveClass(/grouped/);
  await expect(posed.getByRole('img', { name: owner.username })).toHaveAttribute('src', picture);
  await expect(posed.getByRole('img', { name: owner.username })).toHaveJSProperty('naturalWidth', 1);
  expect(asked).toEqual([picture]);

  // A wrong token is refused and nothing more arrives.
  const refused = await request.post(address.replace(/[A-Za-z0-9_-]{43}$/, 'x'.repeat(43)), {
    data: { content: 'eingeschmuggelt' },
  });
  expect(refused.status()).toBe(404);
  await ownerApp.page.keyboard.press('Escape');
  await ownerApp.page.locator('.channel-name', { hasText: talk.name }).click();
  await expect(ownerApp.page.locator('[id^="msg-"]', { hasText: 'Nachtbau fertig' })).toBeVisible();
  await expect(page.getByText('eingeschmuggelt')).toHaveCount(0);
});

test('a renewed webhook address replaces the old one, which posts nothing more', async ({ browser, request }) => {
  const { member, server, talk, ownerApp, settings, addressField } = await ownerMakesWebhook(
    browser,
    request,
    'Umzug',
    'Melder',
  );
  const old = await addressField.inputValue();

  await settings.getByRole('button', { name: '🔄 Adresse erneuern' }).click();
  const question = ownerApp.page.getByRole('dialog', { name: 'Adresse von Melder erneuern?' });
  await question.getByRole('button', { name: 'Erneuern' }).click();
  await expect(addressField).not.toHaveValue(old);
  const renewed = await addressField.inputValue();
  expect(renewed).toMatch(/\/api\/webhooks\/[0-9a-f-]+\/[A-Za-z0-9_-]{43}$/);
  expect(renewed.replace(/[^/]+$/, '')).toBe(old.replace(/[^/]+$/, ''));

  const memberApp = await openAppAs(browser, member);
  const { page } = memberApp;
  await page.getByRole('button', { name: server.name, exact: true }).click();
  await page.locator('.channel-name', { hasText: talk.name }).click();
  await expect(page.locator('.chat-input-form textarea')).toBeVisible();
  expect((await request.post(old, { data: { content: 'über die alte Adresse' } })).status()).toBe(404);
  expect((await request.post(renewed, { data: { content: 'über die neue Adresse' } })).status()).toBe(200);
  await expect(page.locator('[id^="msg-"]', { hasText: 'über die neue Adresse' })).toBeVisible();
  await expect(page.getByText('über die alte Adresse')).toHaveCount(0);

  await ownerApp.context.close();
  await memberApp.context.close();
});
