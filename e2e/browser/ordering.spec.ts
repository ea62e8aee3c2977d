import { expect, test, type Page } from '@playwright/test';
import { channelsOf, createCategory, openAppAs, sharedServer } from './support/community';

const channelRow = (page: Page, name: string) => page.locator('.panel-item', { hasText: name });

test("the owner's new channel order reaches the other member without a reload", async ({ browser, request }) => {
  const { owner, member, server, news, talk } = await sharedServer(request, 'Ordnung');
  const ownerApp = await openAppAs(browser, owner);
  const memberApp = await openAppAs(browser, member);
  for (const { page } of [ownerApp, memberApp]) {
    await page.getByRole('button', { name: server.name, exact: true }).click();
    await expect(channelRow(page, talk.name)).toBeVisible();
  }
  const uncategorised = (page: Page) => page.locator('.uncategorised .channel-name');
  const before = await uncategorised(memberApp.page).allTextContents();
  expect(before.indexOf(talk.name)).toBe(before.indexOf(news.name) + 1);
  await expect(memberApp.page.locator('.drag-handle')).toHaveCount(0);

  const reorder = ownerApp.page.waitForRequest(`**/api/servers/${server.id}/channels/reorder`);
  await channelRow(ownerApp.page, talk.name).dragTo(channelRow(ownerApp.page, news.name), {
    targetPosition: { x: 20, y: 2 },
  });
  const sent = (await reorder).postDataJSON() as { channels: { id: string; position: number }[] };

  const talkIndex = sent.channels.findIndex((entry) => entry.id === talk.id);
  expect(sent.channels[talkIndex + 1]?.id).toBe(news.id);
  expect(sent.channels.map((entry) => entry.position)).toEqual(sent.channels.map((_entry, index) => index));
  await expect
    .poll(async () => {
      const names = await uncategorised(memberApp.page).allTextContents();
      return names.indexOf(news.name) - names.indexOf(talk.name);
    })
    .toBe(1);
  const stored = await channelsOf(request, member, server.id);
  const position = (id: string) => stored.find((channel) => channel.id === id)?.position ?? -1;
  expect(position(talk.id)).toBeLessThan(position(news.id));

  await ownerApp.context.close();
  await memberApp.context.close();
});

test("the owner's new category order reaches the other member without a reload", async ({ browser, request }) => {
  const { owner, member, server } = await sharedServer(request, 'Kategorien');
  const first = await createCategory(request, owner, server.id, 'oben');
  const second = await createCategory(request, owner, server.id, 'unten');
  const ownerApp = await openAppAs(browser, owner);
  const memberApp = await openAppAs(browser, member);
  const headers = (page: Page) => page.locator('.category-header .category-name');
  for (const { page } of [ownerApp, memberApp]) {
    await page.getByRole('button', { name: server.name, exact: true }).click();
    await expect(headers(page).filter({ hasText: 'UNTEN' })).toBeVisible();
  }
  const order = async (page: Page) => {
    const names = await headers(page).allTextContents();
    return names.indexOf('UNTEN') - names.indexOf('OBEN');
  };
  expect(await order(memberApp.page)).toBe(1);

  const reorder = ownerApp.page.waitForRequest(`**/api/servers/${server.id}/categories/reorder`);
  await ownerApp.page
    .locator(`[data-category-id="${second.id}"] .category-header`)
    .dragTo(ownerApp.page.locator(`[data-category-id="${first.id}"] .category-header`), {
      targetPosition: { x: 20, y: 1 },
    });
  const sent = (await reorder).postDataJSON() as { categories: { id: string; position: number }[] };

  const ids = sent.categories.map((entry) => entry.id);
  expect(ids.indexOf(second.id)).toBe(ids.indexOf(first.id) - 1);
  expect(sent.categories.map((entry) => entry.position)).toEqual(ids.map((_id, index) => index));
  await expect.poll(() => order(ownerApp.page)).toBe(-1);
  await expect.poll(() => order(memberApp.page)).toBe(-1);

  await ownerApp.context.close();
  await memberApp.context.close();
});

test("the owner's deleted channel disappears for every member, and stays gone", async ({ browser, request }) => {
  const { owner, member, server, talk } = await sharedServer(request, 'Abbau');
  const ownerApp = await openAppAs(browser, owner);
  const memberApp = await openAppAs(browser, member);
  for (const { page } of [ownerApp, memberApp]) {
    await page.getByRole('button', { name: server.name, exact: true }).click();
    await expect(channelRow(page, talk.name)).toBeVisible();
  }
  await memberApp.page.locator('.channel-name', { hasText: talk.name }).click();
  await expect(memberApp.page.getByPlaceholder(`Nachricht in #${talk.name}`)).toBeVisible();
  await expect(memberApp.page.getByRole('button', { name: `${talk.name} löschen` })).toHaveCount(0);

  await ownerApp.page.getByRole('button', { name: `${talk.name} löschen` }).click();
  await ownerApp.page.getByRole('button', { name: 'Löschen', exact: true }).click();

  for (const { page } of [ownerApp, memberApp]) await expect(channelRow(page, talk.name)).toHaveCount(0);
  // The member who had it open is back at the server's start.
  await expect(memberApp.page.getByPlaceholder(`Nachricht in #${talk.name}`)).toHaveCount(0);
  expect((await channelsOf(request, member, server.id)).map((channel) => channel.id)).not.toContain(talk.id);
  await memberApp.page.reload();
  await memberApp.page.getByRole('button', { name: server.name, exact: true }).click();
  await expect(channelRow(memberApp.page, talk.name)).toHaveCount(0);

  await ownerApp.context.close();
  await memberApp.context.close();
});
