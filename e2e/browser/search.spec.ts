import { expect, test, type Page } from '@playwright/test';
import { gatewayWriter, openAppAs, sharedServer } from './support/community';

// The ways back to an older message: the message search, the live search, the bookmarks and the pins.
// Each ends in the channel of the message, with the message highlighted.

const channelRow = (page: Page, name: string) => page.locator('.panel-item', { hasText: name });
/** The row whose own text (not a reply preview of it) holds `text`. */
const row = (page: Page, text: string) =>
  page.locator('.chat-message').filter({ has: page.locator('.msg-body', { hasText: text }) });
const header = (page: Page) => page.locator('.chat-header-name');

async function openChannel(page: Page, name: string) {
  await channelRow(page, name).click();
  await expect(header(page)).toHaveText(name);
}

async function write(page: Page, channelName: string, text: string) {
  const input = page.getByPlaceholder(`Nachricht in #${channelName}`);
  await input.fill(text);
  await input.press('Enter');
  await expect(row(page, text)).toBeVisible();
}

test('search, bookmarks and pins each lead to their message in its channel', async ({ browser, request }) => {
  test.setTimeout(60_000);
  const { owner, member, server, news, talk } = await sharedServer(request, 'Suche');
  const ownerApp = await openAppAs(browser, owner);
  const memberApp = await openAppAs(browser, member);
  const page = ownerApp.page;

  await page.getByRole('button', { name: server.name, exact: true }).click();
  await openChannel(page, news.name);
  await write(page, news.name, 'Kuchenrezept für Samstag');
  await openChannel(page, talk.name);
  await write(page, talk.name, 'Das Wetter wird gut');

  // 🔎 from the other channel: the result opens its channel with the message highlighted.
  await page.getByTitle('Nachrichten durchsuchen').click();
  const search = page.getByRole('dialog', { name: 'Nachrichten durchsuchen' });
  await expect(search.getByText('Suchbegriff eingeben und Enter drücken (mind. 2 Zeichen).')).toBeVisible();
  await search.getByPlaceholder('Nachrichten durchsuchen...').fill('Kuchenrezept');
  await search.getByPlaceholder('Nachrichten durchsuchen...').press('Enter');
  const result = search.locator('.search-result', { hasText: 'Kuchenrezept für Samstag' });
  await expect(result).toContainText(`in #${news.name}`);
  await expect(result).toContainText(owner.username);
  await result.click();
  await expect(search).toHaveCount(0);
  await expect(header(page)).toHaveText(news.name);
  await expect(row(page, 'Kuchenrezept für Samstag')).toHaveClass(/msg-highlight/);

  // A bookmark, opened from the other channel, leads back; then it is removed.
  await row(page, 'Kuchenrezept für Samstag').click({ button: 'right' });
  await page.getByRole('menuitem', { name: '🔖 Lesezeichen' }).click();
  await openChannel(page, talk.name);
  await page.getByTitle('Lesezeichen').click();
  const bookmarks = page.getByRole('complementary', { name: 'Lesezeichen' });
  const entry = bookmarks.locator('.bookmark-entry', { hasText: 'Kuchenrezept für Samstag' });
  await expect(entry).toContainText(`#${news.name}`);
  await entry.locator('.bookmark-content').click();
  await expect(bookmarks).toHaveCount(0);
  await expect(header(page)).toHaveText(news.name);
  await expect(row(page, 'Kuchenrezept für Samstag')).toHaveClass(/msg-highlight/);

  await page.getByTitle('Lesezeichen').click();
  await bookmarks.getByPlaceholder('Lesezeichen suchen...').fill('kuchen');
  await expect(bookmarks.locator('.bookmark-entry')).toHaveCount(1);
  await bookmarks.getByRole('button', { name: 'Entfernen' }).click();
  await expect(bookmarks.getByText('Noch keine Lesezeichen')).toBeVisible();
  await bookmarks.getByRole('button', { name: 'Schließen' }).click();

  // The owner pins a message; the pins panel lists it and leads to it.
  await openChannel(page, talk.name);
  await row(page, 'Das Wetter wird gut').click({ button: 'right' });
  await page.getByRole('menuitem', { name: '📌 Anpinnen' }).click();
  await expect(row(page, 'Das Wetter wird gut').locator('.msg-pinned')).toBeVisible();
  await page.getByTitle('Pins').click();
  const pins = page.getByRole('complementary', { name: 'Pins' });
  const pin = pins.locator('.pin-entry', { hasText: 'Das Wetter wird gut' });
  await expect(pin).toContainText(owner.username);
  await pin.click();
  await expect(pins).toHaveCount(0);
  await expect(row(page, 'Das Wetter wird gut')).toHaveClass(/msg-highlight/);

  // The member finds the owner's message while typing and opens its channel.
  const other = memberApp.page;
  await other.getByRole('button', { name: server.name, exact: true }).click();
  await expect(channelRow(other, news.name)).toBeVisible();
  await other.keyboard.press('Control+k');
  const live = other.getByRole('dialog', { name: 'Nachrichtensuche' });
  await expect(live.getByPlaceholder('Nachrichten durchsuchen...')).toBeFocused();
  await other.keyboard.type('K');
  await expect(live.getByText('Mindestens 2 Zeichen eingeben')).toBeVisible();
  await other.keyboard.type('uchenrezept');
  const found = live.locator('.search-result', { hasText: 'Kuchenrezept für Samstag' });
  await expect(found).toContainText(`#${news.name}`);
  await expect(live.getByText('1 Ergebnis gefunden')).toBeVisible();
  await found.click();
  await expect(live).toHaveCount(0);
  await expect(other.getByRole('dialog', { name: 'Schnellsuche' })).toHaveCount(0);
  await expect(header(other)).toHaveText(news.name);

  await ownerApp.context.close();
  await memberApp.context.close();
});

test('the message search finds words without their diacritics, as written first, and loads more on demand', async ({
  browser,
  request,
}) => {
  test.setTimeout(60_000);
  const { owner, server, news } = await sharedServer(request, 'Schreibweisen');
  const writer = await gatewayWriter(owner.token);
  const rounds = Array.from({ length: 54 }, (_, i) => `Runde ${i + 1}: Übung am Abend`);
  await writer.sayMany(news.id, [
    'Übung macht den Meister',
    'Herr Mueller kommt später',
    'Frau Müller kommt auch',
    'Die Straße ist gesperrt',
    ...rounds,
  ]);
  writer.close();
  const { page, context } = await openAppAs(browser, owner);
  await page.getByRole('button', { name: server.name, exact: true }).click();
  await page.locator('.panel-item', { hasText: news.name }).click();

  await page.getByTitle('Nachrichten durchsuchen').click();
  const search = page.getByRole('dialog', { name: 'Nachrichten durchsuchen' });
  const input = search.getByPlaceholder('Nachrichten durchsuchen...');
  const results = search.locator('.search-result');
  async function ask(text: string) {
    await input.fill(text);
    await input.press('Enter');
  }

  await ask('strasse');
  await expect(results).toHaveText([/Die Straße ist gesperrt/]);
  await expect(search.getByRole('status')).toHaveText('1 Ergebnis');

  // The spelling as written first, then the others.
  await ask('mueller');
  await expect(results).toHaveText([/Herr Mueller kommt später/, /Frau Müller kommt auch/]);
  await expect(search.getByRole('status')).toHaveText('2 Ergebnisse');

  // 55 matches: a page of 25, the next one when the list is scrolled to its end, the rest by the button.
  await ask('ubung');
  await expect(search.getByRole('status')).toHaveText('55 Ergebnisse');
  await expect(results).toHaveCount(25);
  await expect(results.first()).toContainText('Runde 54: Übung am Abend');
  await search.getByTestId('search-results').evaluate((list) => {
    list.scrollTop = list.scrollHeight;
  });
  await expect(results).toHaveCount(50);
  await search.getByRole('button', { name: 'Mehr laden' }).click();
  await expect(results).toHaveCount(55);
  await expect(results.last()).toContainText('Übung macht den Meister');
  await expect(search.getByRole('button', { name: 'Mehr laden' })).toHaveCount(0);
  await results.last().scrollIntoViewIfNeeded();
  await page.screenshot({ path: '/tmp/search-shots/search-all-pages.png' });

  await context.close();
});
