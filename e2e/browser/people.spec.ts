import { expect, test, type Page } from '@playwright/test';
import { createChannel, createServer, joinServer, openAppAs, type SignedUp } from './support/community';
import { registerThroughApi } from './support/server';

const composer = (page: Page) => page.locator('.chat-input-form textarea');

async function openFriends(page: Page) {
  await page.getByTitle('Freunde', { exact: true }).click();
  return page.getByRole('dialog', { name: 'Freunde' });
}

async function openSettingsTab(page: Page, tab: string) {
  await page.getByTitle('Einstellungen', { exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Einstellungen' });
  await dialog.getByRole('tab', { name: tab }).click();
  return dialog;
}

/** Opens a conversation with `partner` through the new-message dialog and writes `text`. */
async function writeTo(page: Page, partner: SignedUp, text: string) {
  await page.getByTitle('Direktnachrichten', { exact: true }).click();
  await page.getByRole('button', { name: 'Neue Nachricht' }).click();
  const dialog = page.getByRole('dialog', { name: 'Neue Nachricht' });
  await dialog.getByLabel('Nutzer suchen...').fill(partner.username);
  await dialog.getByRole('listitem').filter({ hasText: partner.username }).click();
  await expect(composer(page)).toHaveAttribute('placeholder', `Nachricht an @${partner.username}`);
  await composer(page).fill(text);
  await composer(page).press('Enter');
}

// A one-pixel PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);

test('a friend request is sent, seen and accepted, and both lists show the friendship', async ({
  browser,
  request,
}) => {
  const anna = await registerThroughApi(request);
  const bernd = await registerThroughApi(request);
  const annaApp = await openAppAs(browser, anna);
  const berndApp = await openAppAs(browser, bernd);

  const annaFriends = await openFriends(annaApp.page);
  await annaFriends.getByLabel('Username').fill(bernd.username);
  await annaFriends.getByRole('button', { name: 'Anfragen' }).click();
  await expect(annaFriends.getByRole('status')).toHaveText('Anfrage gesendet!');
  const annaPending = annaFriends.getByRole('region', { name: 'Ausstehend' });
  await expect(annaPending.locator('.friend-entry')).toHaveText([`${bernd.username}(ausstehend)Zurückziehen`]);

  // Bernd's app has been open all along; the request is there when he looks.
  const berndFriends = await openFriends(berndApp.page);
  const berndPending = berndFriends.getByRole('region', { name: 'Ausstehend' });
  await expect(berndPending).toContainText(`${anna.username}möchte befreundet sein`);
  await berndPending.getByRole('button', { name: '✓ Annehmen' }).click();
  await expect(berndFriends.getByRole('heading', { name: 'Alle Freunde — 1' })).toBeVisible();
  await expect(berndFriends.getByRole('region', { name: 'Alle Freunde' })).toContainText(anna.username);
  await expect(berndPending).toHaveCount(0);

  await annaFriends.getByRole('button', { name: 'Schließen' }).click();
  const reopened = await openFriends(annaApp.page);
  await expect(reopened.getByRole('heading', { name: 'Alle Freunde — 1' })).toBeVisible();
  await expect(reopened.getByRole('region', { name: 'Alle Freunde' })).toContainText(bernd.username);

  await annaApp.context.close();
  await berndApp.context.close();
});

test('"Nur Freunde" keeps a stranger out while a friend still gets through', async ({ browser, request }) => {
  const bernd = await registerThroughApi(request);
  const friend = await registerThroughApi(request);
  const stranger = await registerThroughApi(request);
  // The friendship exists already; this test is about the privacy choice.
  const asked = await request.post('/api/friends/request', {
    headers: { Authorization: `Bearer ${friend.token}` },
    data: { username: bernd.username },
  });
  expect(asked.ok()).toBe(true);
  const list = (await (
    await request.get('/api/friends', { headers: { Authorization: `Bearer ${bernd.token}` } })
  ).json()) as { id: string }[];
  expect(
    (
      await request.post(`/api/friends/${list[0]!.id}/accept`, { headers: { Authorization: `Bearer ${bernd.token}` } })
    ).ok(),
  ).toBe(true);

  const berndApp = await openAppAs(browser, bernd);
  const privacy = await openSettingsTab(berndApp.page, '🔒 Privatsphäre');
  await privacy.getByRole('radio', { name: /Nur Freunde/ }).click();
  await expect(privacy.getByRole('radio', { name: /Nur Freunde/ })).toHaveAttribute('aria-checked', 'true');
  await berndApp.page.keyboard.press('Escape');

  const strangerApp = await openAppAs(browser, stranger);
  await writeTo(strangerApp.page, bernd, 'Hallo Unbekannter');
  await expect(strangerApp.page.getByRole('status')).toContainText(
    'Dieser Nutzer nimmt nur Direktnachrichten von Freunden an.',
  );
  await expect(strangerApp.page.locator('.chat-message', { hasText: 'Hallo Unbekannter' })).toHaveCount(0);
  // The refused text is back in the composer, not lost.
  await expect(strangerApp.page.locator('.chat-input-form textarea')).toHaveValue('Hallo Unbekannter');

  const friendApp = await openAppAs(browser, friend);
  await writeTo(friendApp.page, bernd, 'Hallo Freund');
  await expect(friendApp.page.locator('.chat-area').getByText('Hallo Freund')).toBeVisible();
  await berndApp.page.getByTitle('Direktnachrichten', { exact: true }).click();
  await expect(berndApp.page.getByRole('list', { name: 'Konversationen' })).toContainText(friend.username);
  await expect(berndApp.page.getByRole('list', { name: 'Konversationen' })).not.toContainText(stranger.username);

  for (const app of [berndApp, strangerApp, friendApp]) await app.context.close();
});

test('a new name and picture reach the others live, in the member list and in old messages', async ({
  browser,
  request,
}) => {
  const anna = await registerThroughApi(request);
  const bernd = await registerThroughApi(request);
  const server = await createServer(request, bernd, `Treff ${bernd.username}`);
  const channel = await createChannel(request, bernd, server.id, 'plaudern');
  await joinServer(request, anna, server.invite_code);

  const annaApp = await openAppAs(browser, anna);
  const berndApp = await openAppAs(browser, bernd);
  for (const page of [annaApp.page, berndApp.page]) {
    await page.getByRole('button', { name: server.name, exact: true }).click();
    await page.locator('.channel-list .panel-item', { hasText: channel.name }).click();
  }
  await composer(annaApp.page).fill('Von vorher');
  await composer(annaApp.page).press('Enter');
  await expect(berndApp.page.getByText('Von vorher')).toBeVisible();

  const profile = await openSettingsTab(annaApp.page, '👤 Profil');
  const renamed = `${anna.username}x`;
  await profile.getByPlaceholder('Dein Username').fill(renamed);
  await profile.getByLabel('Profilbild-Datei').setInputFiles({ name: 'ich.png', mimeType: 'image/png', buffer: PNG });
  await profile.getByRole('button', { name: 'Änderungen speichern' }).click();
  await expect(profile.getByRole('button', { name: /Gespeichert/ })).toBeVisible();

  const members = berndApp.page.getByRole('complementary', { name: 'Mitglieder' });
  await expect(members.getByText(renamed, { exact: true })).toBeVisible();
  await expect(members.getByText(anna.username, { exact: true })).toHaveCount(0);
  const entry = members.locator('.member-entry').filter({ hasText: renamed });
  await expect(entry.locator('img')).toHaveAttribute('src', /\/uploads\//);
  // The message written under the old name now shows the new one.
  const oldMessage = berndApp.page.locator('.chat-area .chat-message').filter({ hasText: 'Von vorher' });
  await expect(oldMessage).toContainText(renamed);
  await expect(oldMessage.locator('img').first()).toHaveAttribute('src', /\/uploads\//);

  await annaApp.context.close();
  await berndApp.context.close();
});

test('the notification and privacy switches keep their state across a reload', async ({ browser, request }) => {
  const anna = await registerThroughApi(request);
  const app = await openAppAs(browser, anna);
  const notifications = await openSettingsTab(app.page, '🔔 Benachrichtigungen');
  await notifications.getByRole('switch', { name: 'Direktnachrichten' }).click();
  await expect(notifications.getByRole('switch', { name: 'Direktnachrichten' })).toHaveAttribute(
    'aria-checked',
    'false',
  );
  await notifications.getByRole('tab', { name: '🔒 Datenschutz' }).click();
  // The switch flips at once; the reload waits until the backend has the change.
  // Waits for this switch's own answer: the answer to the first switch may still be on its way.
  const saved = app.page.waitForResponse(
    (response) =>
      response.url().endsWith('/users/me/settings') &&
      response.request().method() === 'PATCH' &&
      (response.request().postData() ?? '').includes('show_online_status'),
  );
  await notifications.getByRole('switch', { name: 'Online-Status anzeigen' }).click();
  await expect(notifications.getByRole('switch', { name: 'Online-Status anzeigen' })).toHaveAttribute(
    'aria-checked',
    'false',
  );
  expect((await saved).status()).toBe(200);

  await app.page.reload();
  await expect(app.page.getByText('Wähle einen Kanal oder starte eine Unterhaltung')).toBeVisible();
  const reopened = await openSettingsTab(app.page, '🔔 Benachrichtigungen');
  await expect(reopened.getByRole('switch', { name: 'Direktnachrichten' })).toHaveAttribute('aria-checked', 'false');
  await expect(reopened.getByRole('switch', { name: 'Erwähnungen' })).toHaveAttribute('aria-checked', 'true');
  await reopened.getByRole('tab', { name: '🔒 Datenschutz' }).click();
  await expect(reopened.getByRole('switch', { name: 'Online-Status anzeigen' })).toHaveAttribute(
    'aria-checked',
    'false',
  );

  await app.context.close();
});

test('a switch flipped right before a reload keeps its new state', async ({ browser, request }) => {
  const anna = await registerThroughApi(request);
  const app = await openAppAs(browser, anna);
  const privacy = await openSettingsTab(app.page, '🔒 Datenschutz');
  await privacy.getByRole('switch', { name: 'Online-Status anzeigen' }).click();
  await expect(privacy.getByRole('switch', { name: 'Online-Status anzeigen' })).toHaveAttribute(
    'aria-checked',
    'false',
  );
  // No waiting for the answer: the page goes at once, as when the user presses F5.
  await app.page.reload();

  await expect(app.page.getByText('Wähle einen Kanal oder starte eine Unterhaltung')).toBeVisible();
  const reopened = await openSettingsTab(app.page, '🔒 Datenschutz');
  await expect(reopened.getByRole('switch', { name: 'Online-Status anzeigen' })).toHaveAttribute(
    'aria-checked',
    'false',
  );
  const stored = await request.get('/api/users/me/settings', { headers: { Authorization: `Bearer ${anna.token}` } });
  expect(((await stored.json()) as { show_online_status?: boolean }).show_online_status).toBe(false);

  await app.context.close();
});
