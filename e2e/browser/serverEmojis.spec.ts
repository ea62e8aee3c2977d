import { expect, test, type Locator, type Page } from '@playwright/test';
import { openAppAs, sharedServer } from './support/community';
import { SERVER_ORIGIN } from './support/server';

// A server's own emoji: the owner uploads it in the server settings, a member writes it and reacts with
// it, and both see it drawn as its picture.

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);

const composer = (page: Page) => page.locator('.chat-input-form textarea');

async function expectDrawn(image: Locator) {
  await expect(image).toBeVisible();
  await expect.poll(() => image.evaluate((element) => (element as HTMLImageElement).naturalWidth)).toBeGreaterThan(0);
}

test('an emoji the owner uploads is drawn in a member’s message and reaction', async ({ browser, request }) => {
  const { owner, member, server, talk } = await sharedServer(request, 'Emojis');
  const ownerApp = await openAppAs(browser, owner);
  await ownerApp.page.getByRole('button', { name: server.name, exact: true }).click();
  await ownerApp.page.getByTitle('Settings', { exact: true }).click();
  const settings = ownerApp.page.getByRole('dialog', { name: 'Server-Einstellungen' });
  await settings.getByRole('tab', { name: '😀 Emojis' }).click();
  await settings.getByLabel('emoji_name').fill('party-time!');
  await expect(settings.getByLabel('emoji_name')).toHaveValue('partytime');
  await settings.getByTestId('emojis-file').setInputFiles({ name: 'party.png', mimeType: 'image/png', buffer: PNG });
  await expect(settings).toContainText(':partytime:');
  await expect(settings).toContainText('1/50 Emojis verwendet');
  await ownerApp.page.keyboard.press('Escape');

  const memberApp = await openAppAs(browser, member);
  const { page } = memberApp;
  await page.getByRole('button', { name: server.name, exact: true }).click();
  await page.locator('.channel-name', { hasText: talk.name }).click();
  await composer(page).fill('Gleich geht es los :partytime:');
  await composer(page).press('Enter');
  const written = page.locator('.md-server-emoji[alt=":partytime:"]');
  await expectDrawn(written);

  // The member reacts with the server's emoji to their own message.
  const messageId = (await page.locator('[id^="msg-"]').filter({ has: written }).getAttribute('id'))!.slice(4);
  const answer = await request.post(
    `${SERVER_ORIGIN}/api/channels/${talk.id}/messages/${messageId}/reactions/${encodeURIComponent(':partytime:')}`,
    { headers: { Authorization: `Bearer ${member.token}` } },
  );
  expect(answer.ok()).toBe(true);
  await expectDrawn(page.locator('.reaction-emoji-img[alt=":partytime:"]'));

  // The owner sees both drawn as well.
  await ownerApp.page.locator('.channel-name', { hasText: talk.name }).click();
  await expectDrawn(ownerApp.page.locator('.md-server-emoji[alt=":partytime:"]'));
  await expectDrawn(ownerApp.page.locator('.reaction-emoji-img[alt=":partytime:"]'));
});
