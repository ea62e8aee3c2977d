import { expect, test } from '@playwright/test';
import { expectNoApiRequests, recordApiRequests, signIn, storedSession } from './support/page';
import { registerThroughApi, uniqueAccount } from './support/server';

test('registration opens the app and a reload keeps the session', async ({ page }) => {
  const account = uniqueAccount();
  await page.goto('/register');

  await page.getByPlaceholder('Username').fill(account.username);
  await page.getByPlaceholder('Email').fill(account.email);
  await page.getByPlaceholder('Passwort', { exact: true }).fill(account.password);
  await page.getByPlaceholder('Passwort bestätigen').fill(account.password);
  await page.getByRole('button', { name: 'Registrieren' }).click();

  await expect(page).toHaveURL('/app');
  await expect(page.getByText(account.username, { exact: true })).toBeVisible();
  const stored = await storedSession(page);
  expect(stored.token).toBeTruthy();
  expect(JSON.parse(stored.user ?? 'null')).toMatchObject({ username: account.username });

  await page.reload();

  await expect(page).toHaveURL('/app');
  await expect(page.getByText(account.username, { exact: true })).toBeVisible();
  expect((await storedSession(page)).token).toBe(stored.token);
});

test('the stored token is accepted by the backend', async ({ page, request }) => {
  const account = await registerThroughApi(request);
  await page.goto('/login');
  await signIn(page, account.email, account.password);
  await expect(page).toHaveURL('/app');

  const { token } = await storedSession(page);
  const me = await request.get('/api/users/me', { headers: { Authorization: `Bearer ${token}` } });

  expect(me.ok()).toBe(true);
  expect(await me.json()).toMatchObject({ id: account.user.id, username: account.username });
});

test('signing out removes the session keys, keeps the layout and locks the app', async ({ page, request }) => {
  const account = await registerThroughApi(request);
  await page.goto('/login');
  await signIn(page, account.email, account.password);
  await expect(page).toHaveURL('/app');
  const layout = JSON.stringify({ accentColor: '#3ba55c', sidebarSide: 'right' });
  await page.evaluate((value) => localStorage.setItem('kestrun_layout', value), layout);

  await page.getByRole('button', { name: account.username }).click();
  await page.getByRole('button', { name: '🚪 Ausloggen' }).click();

  await expect(page).toHaveURL('/login');
  await expect(page.getByText('Willkommen zurück')).toBeVisible();
  expect(await storedSession(page)).toEqual({ token: null, user: null, layout });

  await page.goto('/app');
  await expect(page).toHaveURL('/login');
});

test('the stored layout preferences theme the page', async ({ page, request }) => {
  const account = await registerThroughApi(request);
  await page.goto('/login');
  await page.evaluate(() =>
    localStorage.setItem(
      'kestrun_layout',
      JSON.stringify({ accentColor: '#10b981', fontSize: 'large', topbarPosition: 'bottom' }),
    ),
  );
  // The preferences are read when the page starts.
  await page.reload();
  await signIn(page, account.email, account.password);
  await expect(page).toHaveURL('/app');

  // The address changes before the shell has drawn, so the root is watched until it is themed.
  await expect(page.locator('.app')).toHaveClass('app topbar-bottom');
  await expect
    .poll(() =>
      page.evaluate(() => {
        const style = document.documentElement.style;
        return [
          style.getPropertyValue('--accent'),
          style.getPropertyValue('--bg-hover'),
          style.getPropertyValue('zoom'),
        ];
      }),
    )
    .toEqual(['#10b981', 'rgba(16,185,129,0.08)', '1.15']);
});

test('a wrong password shows the backend text and stores nothing', async ({ page, request }) => {
  const account = await registerThroughApi(request);
  await page.goto('/login');

  const answer = page.waitForResponse('**/api/auth/login');
  await signIn(page, account.email, 'ganz-falsches-passwort');
  const response = await answer;
  const body = (await response.json()) as { error?: string };

  expect(response.ok()).toBe(false);
  expect(body.error).toBeTruthy();
  await expect(page.getByRole('alert')).toHaveText(body.error ?? '');
  await expect(page.getByRole('button', { name: 'Einloggen' })).toBeEnabled();
  await expect(page.getByPlaceholder('Email')).toHaveValue(account.email);
  await expect(page).toHaveURL('/login');
  expect((await storedSession(page)).token).toBeNull();
});

test('registration with a taken address shows the backend text', async ({ page, request }) => {
  const taken = await registerThroughApi(request);
  const account = uniqueAccount();
  await page.goto('/register');
  await page.getByPlaceholder('Username').fill(account.username);
  await page.getByPlaceholder('Email').fill(taken.email);
  await page.getByPlaceholder('Passwort', { exact: true }).fill(account.password);
  await page.getByPlaceholder('Passwort bestätigen').fill(account.password);

  const answer = page.waitForResponse('**/api/auth/register');
  await page.getByRole('button', { name: 'Registrieren' }).click();
  const response = await answer;
  const body = (await response.json()) as { error?: string };

  expect(response.ok()).toBe(false);
  expect(body.error).toBeTruthy();
  await expect(page.getByRole('alert')).toHaveText(body.error ?? '');
  await expect(page).toHaveURL('/register');
});

test('mismatching passwords at registration send nothing', async ({ page }) => {
  const account = uniqueAccount();
  const requests = recordApiRequests(page);
  await page.goto('/register');
  await page.getByPlaceholder('Username').fill(account.username);
  await page.getByPlaceholder('Email').fill(account.email);
  await page.getByPlaceholder('Passwort', { exact: true }).fill(account.password);
  await page.getByPlaceholder('Passwort bestätigen').fill(`${account.password}x`);

  await page.getByRole('button', { name: 'Registrieren' }).click();

  await expect(page.getByRole('alert')).toHaveText('Die Passwörter stimmen nicht überein');
  await expectNoApiRequests(page, requests);
});

test('the form refuses an invalid address without a request', async ({ page }) => {
  const requests = recordApiRequests(page);
  await page.goto('/login');

  await signIn(page, 'keine-adresse', 'irgendwas-1');

  await expect(page.locator('input[type="email"]:invalid')).toHaveCount(1);
  await expectNoApiRequests(page, requests);
});

for (const [path, signedIn, expected] of [
  ['/', false, '/login'],
  ['/irgendwo/ganz/tief', false, '/login'],
  ['/', true, '/app'],
  ['/irgendwo/ganz/tief', true, '/app'],
] as const) {
  test(`${path} leads to ${expected} when ${signedIn ? 'signed in' : 'signed out'}`, async ({ page, request }) => {
    if (signedIn) {
      const account = await registerThroughApi(request);
      await page.goto('/login');
      await signIn(page, account.email, account.password);
      await expect(page).toHaveURL('/app');
    }

    await page.goto(path);

    await expect(page).toHaveURL(expected);
  });
}
