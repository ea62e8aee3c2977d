import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { expect, test, type Browser, type Locator, type Page } from '@playwright/test';
import { createChannel, createServer, gatewayWriter, joinServer, type SignedUp } from '../browser/support/community';
import { SERVER_ORIGIN } from '../browser/support/server';

// Seeds one small community with fixed names, then photographs each main view as its first user sees it.
// Every run starts on a fresh data folder, so the same names, texts and order give the same pictures; what
// still differs between runs (times of day, the blinking caret) is hidden. The date itself shows (a join date,
// the day above the messages), so compare pictures taken on the same day.

const outDir = process.env.KESTRUN_SCREENS_DIR;
if (!outDir)
  throw new Error('KESTRUN_SCREENS_DIR is not set: start this through "npm run screens -w e2e -- <outdir>".');

const PASSWORD = 'sicheres-passwort-1';

async function account(page: Page, username: string): Promise<SignedUp> {
  const data = { username, email: `${username}@example.org`, password: PASSWORD };
  const answer = await page.request.post(`${SERVER_ORIGIN}/api/auth/register`, { data });
  expect(answer.ok(), `registration failed: ${await answer.text()}`).toBe(true);
  const body = (await answer.json()) as { token: string; user: { id: string; username: string } };
  return { ...data, ...body };
}

async function call(page: Page, user: SignedUp, method: 'POST' | 'PATCH', route: string, data?: unknown) {
  const answer = await page.request.fetch(`${SERVER_ORIGIN}/api${route}`, {
    method,
    headers: { Authorization: `Bearer ${user.token}` },
    ...(data === undefined ? {} : { data }),
  });
  expect(answer.ok(), `${method} ${route} failed: ${await answer.text()}`).toBe(true);
  const text = await answer.text();
  return (text ? JSON.parse(text) : null) as { id: string } & Record<string, unknown>;
}

async function shoot(page: Page, name: string, masks: Locator[] = []) {
  // The pointer rests on an empty stretch of the top bar: where the last click left it, it would show a hover.
  await page.mouse.move(600, 4);
  // Fonts and lazily loaded sheets must be in before the picture; two frames let the layout settle.
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.screenshot({
    path: path.join(outDir!, `${name}.png`),
    animations: 'disabled',
    caret: 'hide',
    mask: [page.locator('time'), page.locator('.msg-time, .msg-time-small, .search-result-time'), ...masks],
  });
}

async function signedInPage(browser: Browser, user: SignedUp): Promise<Page> {
  const context = await browser.newContext();
  await context.addInitScript(
    ({ token, record }) => {
      localStorage.setItem('kestrun_token', token);
      localStorage.setItem('kestrun_user', record);
    },
    { token: user.token, record: JSON.stringify(user.user) },
  );
  const page = await context.newPage();
  await page.goto('/app');
  await expect(page.getByText('Wähle einen Kanal oder starte eine Unterhaltung')).toBeVisible();
  return page;
}

test('the main views', async ({ browser, page }) => {
  mkdirSync(outDir, { recursive: true });

  await page.goto('/login');
  await expect(page.getByRole('button', { name: 'Einloggen' })).toBeVisible();
  await shoot(page, '01-sign-in');
  await page.goto('/register');
  await expect(page.getByRole('button', { name: /Registrieren/ }).first()).toBeVisible();
  await shoot(page, '02-registration');

  const anna = await account(page, 'anna');
  const bernd = await account(page, 'bernd');
  const clara = await account(page, 'clara');
  const server = await createServer(page.request, anna, 'Treffpunkt');
  const talk = await createChannel(page.request, anna, server.id, 'plaudern');
  await call(page, anna, 'POST', `/servers/${server.id}/channels`, {
    name: 'fragen',
    type: 'forum',
    category_id: null,
    is_announcement: false,
    media_only: false,
  });
  await call(page, anna, 'POST', `/servers/${server.id}/channels`, {
    name: 'Sprechzimmer',
    type: 'voice',
    category_id: null,
    is_announcement: false,
    media_only: false,
  });
  await joinServer(page.request, bernd, server.invite_code);
  await joinServer(page.request, clara, server.invite_code);
  await call(page, bernd, 'POST', '/friends/request', { username: 'anna' });

  const berndWrites = await gatewayWriter(bernd.token);
  await berndWrites.say(talk.id, 'Hallo zusammen! Wer kommt heute Abend?');
  await berndWrites.say(talk.id, 'Ich bringe **Kuchen** mit und `Kaffee`.');
  const claraWrites = await gatewayWriter(clara.token);
  await claraWrites.say(talk.id, 'Ich bin dabei 🎉\n> zitiert: Wer kommt heute Abend?');
  claraWrites.close();
  berndWrites.close();

  const app = await signedInPage(browser, anna);
  const friendsList = await page.request.get(`${SERVER_ORIGIN}/api/friends`, {
    headers: { Authorization: `Bearer ${anna.token}` },
  });
  const requests = (await friendsList.json()) as { id: string }[];
  await call(page, anna, 'POST', `/friends/${requests[0]!.id}/accept`);

  await app.getByRole('button', { name: server.name, exact: true }).click();
  await app.locator('.channel-list .panel-item', { hasText: 'plaudern' }).click();
  await expect(app.locator('.chat-area').getByText('Ich bin dabei')).toBeVisible();
  const membersButton = app.getByTitle('Mitglieder', { exact: true });
  if ((await membersButton.getAttribute('aria-pressed')) === 'true') await membersButton.click();
  await shoot(app, '03-shell-channel');

  await membersButton.click();
  await expect(app.getByRole('complementary', { name: 'Mitglieder' })).toContainText('clara');
  await shoot(app, '04-member-list');

  await app.getByTitle('Emoji', { exact: true }).click();
  await expect(app.locator('.emoji-picker')).toBeVisible();
  await shoot(app, '05-emoji-picker');
  await app.keyboard.press('Escape');
  await expect(app.locator('.emoji-picker')).toHaveCount(0);

  await app.getByTitle('Nachrichten durchsuchen').click();
  const search = app.getByRole('dialog').last();
  await expect(search).toBeVisible();
  await search.getByRole('textbox').first().fill('Kuchen');
  await search.getByRole('textbox').first().press('Enter');
  await expect(search).toContainText('Kuchen');
  await shoot(app, '06-search');
  await app.keyboard.press('Escape');

  await app.getByTitle('Server-Events').click();
  const events = app.getByRole('dialog', { name: 'Server-Events' });
  await expect(events).toContainText('Keine Events geplant');
  await shoot(app, '07-events');
  await events.getByRole('button', { name: 'Schließen' }).click();
  await expect(events).toHaveCount(0);

  await app.locator('.panel-item', { hasText: 'fragen' }).click();
  await expect(app.getByRole('region', { name: 'Forum' })).toBeVisible();
  await shoot(app, '08-forum');

  await app.getByTitle('Settings', { exact: true }).click();
  const serverSettings = app.getByRole('dialog', { name: 'Server-Einstellungen' });
  await expect(serverSettings.getByRole('tab', { name: '⚙️ Übersicht' })).toBeVisible();
  await shoot(app, '09-server-settings-overview');
  await serverSettings.getByRole('tab', { name: '🎭 Rollen' }).click();
  await expect(serverSettings.getByRole('button', { name: '+ Neu' })).toBeVisible();
  await shoot(app, '10-server-settings-roles');
  await serverSettings.getByRole('button', { name: '✕ Schließen (ESC)' }).click();

  await app.locator('.topbar-button[title="Einstellungen"]').click();
  const settings = app.getByRole('dialog', { name: 'Einstellungen' });
  await expect(settings.getByPlaceholder('Dein Username')).toBeVisible();
  await shoot(app, '11-settings-profile');
  await settings.getByRole('tab', { name: '🎨 Erscheinungsbild' }).click();
  await expect(settings.getByRole('tab', { name: '🎨 Erscheinungsbild' })).toHaveAttribute('aria-selected', 'true');
  await shoot(app, '12-settings-appearance');
  await app.keyboard.press('Escape');
  await expect(settings).toHaveCount(0);

  await app.getByTitle('Freunde', { exact: true }).click();
  const friends = app.getByRole('dialog', { name: 'Freunde' });
  await expect(friends.getByRole('heading', { name: 'Alle Freunde — 1' })).toBeVisible();
  await shoot(app, '13-friends');
  await friends.getByRole('button', { name: 'Schließen' }).click();

  await app.getByTitle('Direktnachrichten', { exact: true }).click();
  await app.getByRole('button', { name: 'Neue Nachricht' }).click();
  const newMessage = app.getByRole('dialog', { name: 'Neue Nachricht' });
  await newMessage.getByLabel('Nutzer suchen...').fill('bernd');
  await newMessage.getByRole('listitem').filter({ hasText: 'bernd' }).click();
  const composer = app.locator('.chat-input-form textarea');
  await expect(composer).toHaveAttribute('placeholder', 'Nachricht an @bernd');
  await composer.fill('Bis später!');
  await composer.press('Enter');
  await expect(app.locator('.chat-area').getByText('Bis später!')).toBeVisible();
  await shoot(app, '14-direct-message');

  // Without a voice server the view still shows, connecting, with its controls.
  await app.getByRole('button', { name: server.name, exact: true }).click();
  await app.locator('.panel-item', { hasText: 'Sprechzimmer' }).click();
  await expect(app.getByTestId('voice-view')).toBeVisible();
  await expect(app.getByTestId('voice-view')).toContainText('Verbinde...');
  await shoot(app, '15-voice');

  // Views that come with chunks of their own. (The call's mini bar shows only once connected.)
  await app.getByTitle('Suche (Ctrl+K)').click();
  await app.getByPlaceholder('Server, Kanäle oder Nutzer suchen...').fill('plau');
  await expect(app.locator('.quick-switcher-result', { hasText: 'plaudern' })).toBeVisible();
  await shoot(app, '16-quick-switcher');
  await app.keyboard.press('Escape');
  await expect(app.getByPlaceholder('Server, Kanäle oder Nutzer suchen...')).toHaveCount(0);

  await app.locator('.member-entry', { hasText: 'bernd' }).click();
  const profile = app.getByRole('dialog', { name: 'Profil von bernd' });
  await expect(profile).toBeVisible();
  await shoot(app, '17-profile-popup');
  await profile.getByRole('button', { name: 'Schließen' }).click();
  await expect(profile).toHaveCount(0);

  await app.locator('.topbar-button[title="Einstellungen"]').click();
  await settings.getByRole('tab', { name: '📷 Video & Stream' }).click();
  await expect(settings.getByRole('tab', { name: '📷 Video & Stream' })).toHaveAttribute('aria-selected', 'true');
  // A running preview shows the generated camera, which moves: its picture is masked, the frame around it not.
  await shoot(app, '18-settings-video', [app.locator('video')]);
  await app.keyboard.press('Escape');
  await expect(settings).toHaveCount(0);

  await call(page, anna, 'PATCH', `/servers/${server.id}/visibility`, { is_public: true });
  await app.locator('.server-tab[title="Server entdecken"]').click();
  await expect(app.locator('.discovery-card', { hasText: 'Treffpunkt' })).toBeVisible();
  await shoot(app, '19-discovery');

  await app.context().close();

  // Signed out, an invitation shows the server and the way to sign in.
  await page.goto(`/invite/${server.invite_code}`);
  await expect(page.getByText('Treffpunkt')).toBeVisible();
  await shoot(page, '20-invite-page');
});
