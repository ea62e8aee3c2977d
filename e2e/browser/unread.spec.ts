import { expect, test, type Page } from '@playwright/test';
import { createChannel, createServer, gatewayWriter, joinServer, openAppAs, sharedServer } from './support/community';

const channelRow = (page: Page, name: string) => page.locator('.panel-item', { hasText: name });

test('messages elsewhere count as unread, a mention also badges and notifies, opening clears both', async ({
  browser,
  request,
}) => {
  const { owner, member, server, news, talk } = await sharedServer(request, 'Unread');
  const app = await openAppAs(browser, member);
  const { page } = app;
  const tab = page.getByRole('button', { name: server.name, exact: true });
  await tab.click();
  await channelRow(page, talk.name).click();
  await expect(page.locator('.chat-header-name')).toHaveText(talk.name);
  const writer = await gatewayWriter(owner.token);

  await writer.say(news.id, 'Hallo zusammen');

  await expect(page).toHaveTitle('(1) KESTRUN');
  await expect(channelRow(page, news.name).locator('.unread-dot')).toBeVisible();
  await expect(channelRow(page, talk.name).locator('.unread-dot')).toHaveCount(0);
  expect(await app.notifications()).toEqual([]);

  await writer.say(news.id, `Schau mal @${member.username}`);

  await expect(page).toHaveTitle('(2) KESTRUN');
  await expect(channelRow(page, news.name).locator('.badge-sm')).toHaveText('1');
  await expect(channelRow(page, news.name).locator('.unread-dot')).toHaveCount(0);
  await expect(tab.locator('.tab-badge')).toHaveText('1');
  await expect
    .poll(() => app.notifications())
    .toEqual([{ title: `@${member.username} erwähnt`, body: `Schau mal @${member.username}` }]);

  await channelRow(page, news.name).click();

  await expect(page).toHaveTitle('KESTRUN');
  await expect(channelRow(page, news.name).locator('.badge-sm')).toHaveCount(0);
  await expect(channelRow(page, news.name).locator('.unread-dot')).toHaveCount(0);
  await expect(tab.locator('.tab-badge')).toHaveCount(0);

  // The followed channel itself never counts.
  await writer.say(news.id, `Noch was @${member.username}`);
  await writer.say(talk.id, 'Und hier');
  await expect(page).toHaveTitle('(1) KESTRUN');
  await expect(channelRow(page, talk.name).locator('.unread-dot')).toBeVisible();
  await expect(channelRow(page, news.name).locator('.badge-sm, .unread-dot')).toHaveCount(0);

  writer.close();
  await app.context.close();
});

test('a muted server counts nothing while another server still does', async ({ browser, request }) => {
  const first = await sharedServer(request, 'Laut');
  const quiet = await createServer(request, first.owner, `Leise ${first.owner.username}`);
  const quietChannel = await createChannel(request, first.owner, quiet.id, 'stille');
  await joinServer(request, first.member, quiet.invite_code);
  const app = await openAppAs(browser, first.member);
  const { page } = app;
  const quietTab = page.getByRole('button', { name: quiet.name, exact: true });

  await quietTab.click({ button: 'right' });
  const mute = page.waitForResponse((response) => response.url().endsWith(`/api/servers/${quiet.id}/mute`));
  await page.getByRole('menuitem', { name: '🔕 Server stummschalten' }).click();
  expect((await mute).ok()).toBe(true);
  await quietTab.click({ button: 'right' });
  await expect(page.getByRole('menuitem', { name: '🔔 Server-Stummschaltung aufheben' })).toBeVisible();
  await page.keyboard.press('Escape');

  const writer = await gatewayWriter(first.owner.token);
  await writer.say(quietChannel.id, `Psst @${first.member.username}`);
  await writer.say(first.news.id, 'Hier ist was los');

  // The message of the other server counts; the one before it in the muted server did not.
  await expect(page).toHaveTitle('(1) KESTRUN');
  await expect(
    page.getByRole('button', { name: first.server.name, exact: true }).getByTestId('tab-pill'),
  ).toBeVisible();
  await expect(quietTab.getByTestId('tab-pill')).toHaveCount(0);
  await expect(quietTab.locator('.tab-badge')).toHaveCount(0);
  expect(await app.notifications()).toEqual([]);

  writer.close();
  await app.context.close();
});

test('a channel at "mentions only" counts only mentions, also after a restart', async ({ browser, request }) => {
  const { owner, member, server, news, talk } = await sharedServer(request, 'Stufen');
  const app = await openAppAs(browser, member);
  const { page } = app;
  await page.getByRole('button', { name: server.name, exact: true }).click();
  await channelRow(page, news.name).click({ button: 'right' });
  await expect(page.getByRole('menuitem', { name: '✓ 🔔 Alle Nachrichten' })).toBeVisible();
  const saved = page.waitForResponse((response) => response.url().endsWith(`/api/channels/${news.id}/mute`));
  await page.getByRole('menuitem', { name: '@ Nur Erwähnungen' }).click();
  expect((await saved).ok()).toBe(true);
  await page.reload();
  await page.getByRole('button', { name: server.name, exact: true }).click();
  await channelRow(page, news.name).click({ button: 'right' });
  await expect(page.getByRole('menuitem', { name: '✓ @ Nur Erwähnungen' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('menu')).toHaveCount(0);

  const writer = await gatewayWriter(owner.token);
  await writer.say(news.id, 'Nur so');
  await writer.say(talk.id, 'Woanders');
  await expect(page).toHaveTitle('(1) KESTRUN');
  await expect(channelRow(page, news.name).locator('.unread-dot, .badge-sm')).toHaveCount(0);

  await writer.say(news.id, `Hey @${member.username}`);
  await expect(page).toHaveTitle('(2) KESTRUN');
  await expect(channelRow(page, news.name).locator('.badge-sm')).toHaveText('1');

  writer.close();
  await app.context.close();
});
