import { expect, test, type Page } from '@playwright/test';
import { gatewayWriter, openAppAs, sharedServer } from './support/community';

const channelRow = (page: Page, name: string) => page.locator('.panel-item', { hasText: name });
/** The row whose own text (not a reply preview of it) holds `text`. */
const row = (page: Page, text: string) =>
  page.locator('.chat-message').filter({ has: page.locator('.msg-body', { hasText: text }) });

async function openChannel(page: Page, serverName: string, channelName: string) {
  await page.getByRole('button', { name: serverName, exact: true }).click();
  await channelRow(page, channelName).click();
  await expect(page.locator('.chat-header-name')).toHaveText(channelName);
}

test('a message is sent, answered, edited, reacted to and deleted', async ({ browser, request }) => {
  const { member, server, talk } = await sharedServer(request, 'Verlauf');
  const { page } = await openAppAs(browser, member);
  await openChannel(page, server.name, talk.name);
  await expect(page.getByText(`Willkommen in #${talk.name}!`)).toBeVisible();
  const input = page.getByPlaceholder(`Nachricht in #${talk.name}`);

  await input.fill('Hallo Welt');
  await input.press('Enter');
  const first = row(page, 'Hallo Welt');
  await expect(first).toBeVisible();
  await expect(input).toHaveValue('');

  // Escape drops the reply target; answering again and sending shows the preview above the answer.
  await first.hover();
  await first.getByTitle('Antworten').click();
  await expect(page.locator('.reply-bar')).toContainText(`Antwort an @${member.username}`);
  await page.keyboard.press('Escape');
  await expect(page.locator('.reply-bar')).toHaveCount(0);
  await first.hover();
  await first.getByTitle('Antworten').click();
  await expect(input).toBeFocused();
  await input.fill('Die Antwort');
  await input.press('Enter');
  const answer = row(page, 'Die Antwort');
  await expect(answer.locator('.reply-preview')).toHaveText(`↩@${member.username}Hallo Welt`);

  await first.hover();
  await first.getByTitle('Bearbeiten').click();
  const edit = page.getByRole('textbox', { name: 'Nachricht bearbeiten' });
  await edit.fill('Hallo neue Welt');
  await edit.press('Enter');
  await expect(row(page, 'Hallo neue Welt').locator('.msg-edited')).toHaveText('(bearbeitet)');

  await row(page, 'Hallo neue Welt').click({ button: 'right' });
  await page.getByRole('menuitem', { name: '👍' }).click();
  await expect(row(page, 'Hallo neue Welt').locator('.reaction-btn.own')).toHaveText('👍1');

  await answer.hover();
  await answer.getByTitle('Löschen').click();
  await page.getByRole('dialog', { name: 'Nachricht löschen' }).getByRole('button', { name: 'Löschen' }).click();
  await expect(row(page, 'Die Antwort')).toHaveCount(0);
  await expect(row(page, 'Hallo neue Welt')).toBeVisible();
});

test('a poll is created from the composer, voted on and ended', async ({ browser, request }) => {
  const { member, server, news } = await sharedServer(request, 'Umfrage');
  const { page } = await openAppAs(browser, member);
  await openChannel(page, server.name, news.name);

  await page.getByRole('button', { name: 'Umfrage erstellen' }).click();
  const dialog = page.getByRole('dialog', { name: '📊 Umfrage erstellen' });
  await dialog.getByPlaceholder('Was möchtest du fragen?').fill('Pizza oder Salat?');
  await dialog.getByPlaceholder('Option 1').fill('Pizza');
  await dialog.getByPlaceholder('Option 2').fill('Salat');
  await dialog.getByRole('button', { name: 'Erstellen' }).click();
  await expect(dialog).toHaveCount(0);

  const card = page.locator('.poll-card');
  await expect(card.locator('.poll-option')).toHaveText(['Pizza0 · 0%', 'Salat0 · 0%']);
  await card.locator('.poll-option', { hasText: 'Pizza' }).click();
  await expect(card.locator('.poll-option-mine')).toHaveText('✓Pizza1 · 100%');
  await expect(card.locator('.poll-footer')).toContainText('1 Stimme');
  await card.getByRole('button', { name: 'Umfrage beenden' }).click();
  await expect(card.locator('.poll-tag-closed')).toHaveText('Beendet');
});

test('reading older messages is not disturbed by new ones; the button leads back to the newest', async ({
  browser,
  request,
}) => {
  const { owner, member, server, talk } = await sharedServer(request, 'Scroll');
  const writer = await gatewayWriter(owner.token);
  for (let index = 1; index <= 40; index += 1) await writer.say(talk.id, `Zeile ${index}`);
  const { page } = await openAppAs(browser, member);
  await openChannel(page, server.name, talk.name);
  const list = page.getByLabel('Nachrichten', { exact: true });
  await expect(row(page, 'Zeile 40')).toBeInViewport();

  await list.evaluate((element) => element.scrollTo({ top: 0 }));
  await expect(page.getByRole('button', { name: '↓ Neue Nachrichten' })).toBeVisible();
  const before = await list.evaluate((element) => element.scrollTop);
  await writer.say(talk.id, 'Ganz neu');
  await expect(row(page, 'Ganz neu')).toHaveCount(1);
  expect(await list.evaluate((element) => element.scrollTop)).toBe(before);
  await expect(row(page, 'Ganz neu')).not.toBeInViewport();

  await page.getByRole('button', { name: '↓ Neue Nachrichten' }).click();
  await expect(row(page, 'Ganz neu')).toBeInViewport();
  await expect(page.getByRole('button', { name: '↓ Neue Nachrichten' })).toHaveCount(0);
  writer.close();
});
