import { expect, test } from '@playwright/test';
import { createServer, openAppAs, type SignedUp } from './support/community';
import { signIn } from './support/page';
import { registerThroughApi } from './support/server';

test('a server created in the app is joined by its invite link', async ({ browser, request }) => {
  const owner: SignedUp = await registerThroughApi(request);
  const guest: SignedUp = await registerThroughApi(request);
  const name = `Runde ${owner.username}`;
  const ownerApp = await openAppAs(browser, owner);
  const { page } = ownerApp;

  await page.getByTitle('Server erstellen').click();
  await expect(page.getByText('Servername:')).toBeVisible();
  await page.getByPlaceholder('Mein Server').fill(name);
  await page.keyboard.press('Enter');

  await expect(page.getByRole('button', { name, exact: true })).toBeVisible();
  await expect(page.locator('.sidebar-server-name')).toHaveText(name);
  await page.getByTitle('Invite').click();
  await expect(page.getByText('Invite-Link')).toBeVisible();
  const link = (await page.locator('.invite-box-link').textContent()) ?? '';
  expect(link).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/invite\/[A-Za-z0-9]+$/);

  const guestApp = await openAppAs(browser, guest);
  await guestApp.page.goto(link);
  await expect(guestApp.page.getByText(name)).toBeVisible();
  await expect(guestApp.page.getByText('1 Mitglied', { exact: true })).toBeVisible();
  await expect(guestApp.page.getByText('Du wirst zum Login weitergeleitet')).toHaveCount(0);
  await guestApp.page.getByRole('button', { name: 'Server beitreten' }).click();

  await expect(guestApp.page.getByText('Erfolgreich beigetreten!')).toBeVisible();
  await expect(guestApp.page).toHaveURL('/app');
  await expect(guestApp.page.getByRole('button', { name, exact: true })).toBeVisible();

  await ownerApp.context.close();
  await guestApp.context.close();
});

test('signed out, the invite page goes through the sign-in and back', async ({ browser, request }) => {
  const owner = await registerThroughApi(request);
  const guest = await registerThroughApi(request);
  const server = await createServer(request, owner, `Treff ${owner.username}`);
  const context = await browser.newContext();
  const page = await context.newPage();

  await page.goto(`/invite/${server.invite_code}`);
  await expect(page.getByText(server.name)).toBeVisible();
  await expect(page.getByText('Du wirst zum Login weitergeleitet')).toBeVisible();
  await page.getByRole('button', { name: 'Server beitreten' }).click();

  await expect(page).toHaveURL(`/login?redirect=/invite/${server.invite_code}`);
  await signIn(page, guest.email, guest.password);
  await expect(page).toHaveURL(`/invite/${server.invite_code}`);
  await page.getByRole('button', { name: 'Server beitreten' }).click();

  await expect(page).toHaveURL('/app');
  await expect(page.getByRole('button', { name: server.name, exact: true })).toBeVisible();
  await context.close();
});

test('a bad invite code shows the failure and leads into the app', async ({ page }) => {
  await page.goto('/invite/gibtsnicht');
  await expect(page.getByText('Ungültiger oder abgelaufener Invite-Link')).toBeVisible();
  await page.getByRole('button', { name: 'Zur App' }).click();
  await expect(page).toHaveURL('/login');
});

test('leaving a server from its context menu removes its tab', async ({ browser, request }) => {
  const owner = await registerThroughApi(request);
  const member = await registerThroughApi(request);
  const server = await createServer(request, owner, `Weg ${owner.username}`);
  const joined = await request.post(`/api/servers/join/${server.invite_code}`, {
    headers: { Authorization: `Bearer ${member.token}` },
  });
  expect(joined.ok()).toBe(true);
  const app = await openAppAs(browser, member);
  const tab = app.page.getByRole('button', { name: server.name, exact: true });
  await tab.click();
  await expect(app.page.locator('.sidebar-server-name')).toHaveText(server.name);

  await tab.click({ button: 'right' });
  await app.page.getByRole('menuitem', { name: '🚪 Server verlassen' }).click();
  await expect(app.page.getByText('Server wirklich verlassen?')).toBeVisible();
  await app.page.getByRole('button', { name: 'Verlassen' }).click();

  await expect(tab).toHaveCount(0);
  await expect(app.page.getByText('Wähle einen Server oder starte eine DM')).toBeVisible();
  await app.context.close();
});
