import { expect, test } from '@playwright/test';
import { createChannel, createServer, openAppAs } from './support/community';
import { registerThroughApi, SERVER_ORIGIN } from './support/server';

test('the quick switcher finds servers and channels and opens them', async ({ browser, request }) => {
  const owner = await registerThroughApi(request);
  const server = await createServer(request, owner, `Schalter ${owner.username}`);
  const channel = await createChannel(request, owner, server.id, `kanal-${owner.username}`);
  const app = await openAppAs(browser, owner);
  const { page } = app;

  await page.keyboard.press('Control+k');
  const input = page.getByPlaceholder('Server, Kanäle oder Nutzer suchen...');
  await expect(input).toBeFocused();
  await expect(page.getByText('Tippe um zu suchen...')).toBeVisible();
  await input.fill('gibt es nicht');
  await expect(page.getByText('Keine Ergebnisse für "gibt es nicht"')).toBeVisible();

  await input.fill(server.name.toUpperCase());
  await page.locator('.quick-switcher-result', { hasText: 'Server' }).click();
  await expect(input).toHaveCount(0);
  await expect(page.locator('.sidebar-server-name')).toHaveText(server.name);

  await page.getByTitle('Suche (Ctrl+K)').click();
  await page.getByPlaceholder('Server, Kanäle oder Nutzer suchen...').fill(channel.name);
  await page.locator('.quick-switcher-result', { hasText: 'Kanal' }).click();
  await expect(page.locator('.chat-header-name')).toHaveText(channel.name);

  await page.keyboard.press('Control+k');
  await page.keyboard.press('Escape');
  await expect(page.getByPlaceholder('Server, Kanäle oder Nutzer suchen...')).toHaveCount(0);
  await app.context.close();
});

test('a public server is found in the discovery and joined from there', async ({ browser, request }) => {
  const owner = await registerThroughApi(request);
  const visitor = await registerThroughApi(request);
  const server = await createServer(request, owner, `Offen ${owner.username}`);
  const published = await request.patch(`${SERVER_ORIGIN}/api/servers/${server.id}/visibility`, {
    headers: { Authorization: `Bearer ${owner.token}` },
    data: { is_public: true },
  });
  expect(published.ok()).toBe(true);
  const app = await openAppAs(browser, visitor);
  const { page } = app;

  await page.getByRole('button', { name: 'Server entdecken' }).click();
  await expect(page.getByRole('heading', { name: 'Server entdecken' })).toBeVisible();
  await page.getByPlaceholder('Server suchen...').fill('kein solcher server');
  await expect(page.getByText('Keine öffentlichen Server gefunden')).toBeVisible();
  await page.getByPlaceholder('Server suchen...').fill(server.name.toLowerCase());
  const card = page.locator('.discovery-card', { hasText: server.name });
  await expect(card.getByText('👥 1 Mitglied')).toBeVisible();
  await card.getByRole('button', { name: 'Beitreten' }).click();

  await expect(page.getByRole('heading', { name: 'Server entdecken' })).toHaveCount(0);
  await expect(page.getByRole('button', { name: server.name, exact: true })).toBeVisible();
  await app.context.close();
});

test('dragging the sidebar edge resizes it and stores the width', async ({ browser, request }) => {
  const user = await registerThroughApi(request);
  const app = await openAppAs(browser, user);
  const { page } = app;
  const handle = page.getByRole('separator', { name: 'Sidebar-Breite' });
  const box = await handle.boundingBox();
  if (!box) throw new Error('no sidebar handle');

  await page.mouse.move(box.x + 3, box.y + 100);
  await page.mouse.down();
  await page.mouse.move(box.x + 63, box.y + 100, { steps: 4 });
  await page.mouse.up();
  await expect(page.locator('.sidebar')).toHaveCSS('width', '300px');
  await page.mouse.move(box.x + 63, box.y + 100);
  await page.mouse.down();
  await page.mouse.move(box.x + 900, box.y + 100, { steps: 4 });
  await page.mouse.up();

  await expect(page.locator('.sidebar')).toHaveCSS('width', '480px');
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('kestrun_layout') ?? '{}') as object);
  expect(stored).toMatchObject({ sidebarWidth: 480, membersWidth: 240 });
  await app.context.close();
});
