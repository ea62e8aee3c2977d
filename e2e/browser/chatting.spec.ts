import { expect, test, type Page } from '@playwright/test';
import { openAppAs, sharedServer, type AppWindow } from './support/community';

// Two people in one channel, each in a browser window of their own: what one does, the other sees live.

const channelRow = (page: Page, name: string) => page.locator('.panel-item', { hasText: name });
const composer = (page: Page) => page.locator('.chat-input-form textarea');
const messageRow = (page: Page, text: string) => page.locator('.chat-message', { hasText: text });

async function openChannel(app: AppWindow, serverName: string, channelName: string) {
  const { page } = app;
  await page.getByRole('button', { name: serverName, exact: true }).click();
  await channelRow(page, channelName).click();
  await expect(page.locator('.chat-header-name')).toHaveText(channelName);
  await expect(composer(page)).toBeEnabled();
}

async function write(page: Page, text: string) {
  await composer(page).fill(text);
  await composer(page).press('Enter');
}

/** Both members in the owner's channel "plaudern", side by side. */
async function twoInOneChannel(browser: Parameters<typeof openAppAs>[0], request: Parameters<typeof sharedServer>[0]) {
  const shared = await sharedServer(request, 'Chat');
  const owner = await openAppAs(browser, shared.owner);
  const member = await openAppAs(browser, shared.member);
  await openChannel(owner, shared.server.name, shared.talk.name);
  await openChannel(member, shared.server.name, shared.talk.name);
  return { ...shared, ownerApp: owner, memberApp: member };
}

// A 2 × 2 PNG: small, but a real picture that the server recognises as one.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==',
  'base64',
);

test('mark-up reaches the other member formatted; a reply shows its preview and jumps to the answered message', async ({
  browser,
  request,
}) => {
  const { ownerApp, memberApp, owner } = await twoInOneChannel(browser, request);
  const [a, b] = [ownerApp.page, memberApp.page];

  await write(a, '**fett** und *schräg* mit `code` <img src=x onerror=alert(1)>');

  const formatted = messageRow(b, 'fett');
  await expect(formatted.locator('strong')).toHaveText('fett');
  await expect(formatted.locator('em')).toHaveText('schräg');
  await expect(formatted.locator('code')).toHaveText('code');
  await expect(formatted).toContainText('<img src=x onerror=alert(1)>');
  await expect(formatted.locator('img[src="x"]')).toHaveCount(0);

  await formatted.hover();
  await formatted.getByTitle('Antworten').click();
  await expect(b.locator('.reply-bar')).toContainText(`@${owner.username}`);
  await write(b, 'Antwort darauf');

  const reply = messageRow(a, 'Antwort darauf');
  await expect(reply.locator('.reply-preview')).toContainText(`@${owner.username}`);
  await expect(reply.locator('.reply-preview')).toContainText('**fett** und');
  await reply.locator('.reply-preview').click();
  const answered = messageRow(a, 'schräg').filter({ hasNot: a.locator('.reply-preview') });
  await expect(answered).toHaveClass(/msg-highlight/);

  await ownerApp.context.close();
  await memberApp.context.close();
});

test('a copied message link opens the app at that message', async ({ browser, request }) => {
  const { ownerApp, memberApp, server, talk, news } = await twoInOneChannel(browser, request);
  const [a, b] = [ownerApp.page, memberApp.page];
  await write(a, 'Hier ist der Plan');
  const rowId = await messageRow(b, 'Hier ist der Plan').getAttribute('id');
  const messageId = rowId!.replace(/^msg-/, '');

  // The member looks at another channel, then follows the link as a new visit.
  await channelRow(b, news.name).click();
  await expect(b.locator('.chat-header-name')).toHaveText(news.name);
  await b.goto(`/channels/${server.id}/${talk.id}/${messageId}`);

  await expect(b).toHaveURL(/\/app$/);
  await expect(b.locator('.chat-header-name')).toHaveText(talk.name);
  await expect(b.locator(`#msg-${messageId}`)).toHaveClass(/msg-highlight/);

  await ownerApp.context.close();
  await memberApp.context.close();
});

test('editing and deleting are seen live by the other member', async ({ browser, request }) => {
  const { ownerApp, memberApp } = await twoInOneChannel(browser, request);
  const [a, b] = [ownerApp.page, memberApp.page];

  await write(a, 'erste Fassung');
  await expect(messageRow(b, 'erste Fassung')).toBeVisible();

  const own = messageRow(a, 'erste Fassung');
  await own.hover();
  await own.getByTitle('Bearbeiten').click();
  await a.getByLabel('Nachricht bearbeiten').fill('zweite Fassung');
  await a.getByLabel('Nachricht bearbeiten').press('Enter');

  await expect(messageRow(b, 'zweite Fassung')).toContainText('(bearbeitet)');
  await expect(messageRow(b, 'erste Fassung')).toHaveCount(0);

  const edited = messageRow(a, 'zweite Fassung');
  await edited.hover();
  await edited.getByTitle('Löschen').click();
  await a.getByRole('button', { name: 'Löschen', exact: true }).click();

  await expect(messageRow(b, 'zweite Fassung')).toHaveCount(0);
  await expect(messageRow(a, 'zweite Fassung')).toHaveCount(0);

  await ownerApp.context.close();
  await memberApp.context.close();
});

test('reactions and poll votes are seen live', async ({ browser, request }) => {
  const { ownerApp, memberApp } = await twoInOneChannel(browser, request);
  const [a, b] = [ownerApp.page, memberApp.page];

  await a.getByTitle('Umfrage erstellen').click();
  const dialog = a.getByRole('dialog', { name: '📊 Umfrage erstellen' });
  await dialog.getByPlaceholder('Was möchtest du fragen?').fill('Pizza oder Pasta?');
  await dialog.getByPlaceholder('Option 1').fill('Pizza');
  await dialog.getByPlaceholder('Option 2').fill('Pasta');
  await dialog.getByRole('button', { name: 'Erstellen' }).click();

  const pollOnB = b.locator('.poll-card');
  await expect(pollOnB).toBeVisible();
  await pollOnB.locator('.poll-option', { hasText: 'Pasta' }).click();
  await expect(pollOnB.locator('.poll-option-mine')).toContainText('Pasta');

  const pollOnA = a.locator('.poll-card');
  await expect(pollOnA.locator('.poll-option', { hasText: 'Pasta' })).toContainText('1 · 100%');
  await expect(pollOnA).toContainText('1 Stimme');
  await expect(pollOnA.locator('.poll-option-mine')).toHaveCount(0);

  const question = messageRow(b, 'Pizza oder Pasta?');
  await question.click({ button: 'right' });
  await b.getByRole('menuitem', { name: '👍' }).click();

  const reactionOnA = messageRow(a, 'Pizza oder Pasta?').locator('.reaction-btn');
  await expect(reactionOnA).toHaveText(/👍\s*1/);
  await expect(reactionOnA).not.toHaveClass(/own/);
  await reactionOnA.click();
  await expect(messageRow(b, 'Pizza oder Pasta?').locator('.reaction-btn')).toHaveText(/👍\s*2/);

  await a.locator('.poll-close-btn').click();
  await expect(pollOnB).toContainText('Beendet');

  await ownerApp.context.close();
  await memberApp.context.close();
});

test('a picture sent as a spoiler is hidden for the other member until revealed', async ({ browser, request }) => {
  const { ownerApp, memberApp, member } = await twoInOneChannel(browser, request);
  const [a, b] = [ownerApp.page, memberApp.page];

  await b.locator('.chat-input-form input[type="file"]').setInputFiles({
    name: 'urlaub.png',
    mimeType: 'image/png',
    buffer: PNG,
  });
  await b.getByLabel('Spoiler').check();
  await write(b, 'Seht selbst');

  const row = messageRow(a, 'Seht selbst');
  await expect(row).toContainText(member.username);
  const spoiler = row.locator('.spoiler-img-wrap');
  await expect(spoiler).toContainText('Spoiler anzeigen');
  await expect(spoiler).not.toHaveClass(/revealed/);
  const picture = spoiler.locator('img');
  await expect.poll(() => picture.evaluate((image: HTMLImageElement) => image.naturalWidth)).toBe(2);

  await spoiler.click();
  await expect(spoiler).toHaveClass(/revealed/);
  await spoiler.click();
  await expect(a.locator('.lightbox-overlay')).toBeVisible();
  await a.keyboard.press('Escape');
  await expect(a.locator('.lightbox-overlay')).toHaveCount(0);

  await ownerApp.context.close();
  await memberApp.context.close();
});

test('slow mode set by the owner makes the member wait, with a countdown', async ({ browser, request }) => {
  const { ownerApp, memberApp } = await twoInOneChannel(browser, request);
  const [a, b] = [ownerApp.page, memberApp.page];

  await write(a, '/slowmode 30');
  await expect(a.getByText('Slowmode auf 30s gesetzt')).toBeVisible();

  await write(b, 'eins');
  await expect(messageRow(a, 'eins')).toBeVisible();
  await write(b, 'zwei');

  await expect(b.locator('.chat-input-form')).toContainText(/⏱️ (29|30)s/);
  await expect(messageRow(a, 'zwei')).toHaveCount(0);

  await write(b, 'drei');
  await expect(b.getByText(/Slowmode aktiv! Noch \d+ Sekunden warten\./)).toBeVisible();
  await expect(composer(b)).toHaveValue('drei');

  await ownerApp.context.close();
  await memberApp.context.close();
});
