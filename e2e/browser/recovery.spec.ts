import { expect, test } from '@playwright/test';
import { expectNoApiRequests, recordApiRequests, signIn } from './support/page';
import { SERVER_ORIGIN, linkIn, mailTo, registerThroughApi, uniqueAccount } from './support/server';

const sentText =
  'Falls ein Konto mit dieser E-Mail existiert, wurde eine E-Mail mit weiteren Schritten gesendet. Schau auch im Spam-Ordner nach.';

test('a forgotten password is replaced through the mailed link', async ({ page, request }) => {
  const account = await registerThroughApi(request);
  const newPassword = 'ganz-neues-passwort-2';
  await page.goto('/login');

  await page.getByRole('link', { name: 'Passwort vergessen?' }).click();
  await expect(page).toHaveURL('/forgot-password');
  // The sign-in screen stays until the next one has loaded, and it has an "Email" field too.
  await expect(page.getByRole('heading', { name: 'Passwort vergessen' })).toBeVisible();
  await page.getByPlaceholder('Email').fill(account.email);
  await page.getByRole('button', { name: 'Link senden' }).click();
  await expect(page.getByText(sentText)).toBeVisible();

  const link = linkIn(await mailTo(account.email), '/reset-password');
  expect(link.startsWith(`${SERVER_ORIGIN}/reset-password?token=`)).toBe(true);
  await page.goto(link);
  await expect(page.getByText('Neues Passwort vergeben')).toBeVisible();
  await page.getByPlaceholder('Neues Passwort').fill(newPassword);
  await page.getByPlaceholder('Passwort bestätigen').fill(newPassword);
  await page.getByRole('button', { name: 'Passwort ändern' }).click();

  await expect(
    page.getByText('Passwort erfolgreich geändert. Du wirst gleich zum Login weitergeleitet...'),
  ).toBeVisible();
  await expect(page).toHaveURL('/login');

  await signIn(page, account.email, newPassword);
  await expect(page).toHaveURL('/app');
  await expect(page.getByText(account.username, { exact: true })).toBeVisible();

  const oldPassword = await request.post('/api/auth/login', {
    data: { email: account.email, password: account.password },
  });
  expect(oldPassword.ok()).toBe(false);
});

test('an unknown address gets the same confirmation text', async ({ page }) => {
  await page.goto('/forgot-password');

  await page.getByPlaceholder('Email').fill(uniqueAccount().email);
  await page.getByRole('button', { name: 'Link senden' }).click();

  await expect(page.getByText(sentText)).toBeVisible();
  await expect(page.getByPlaceholder('Email')).toHaveCount(0);
});

test('mismatching passwords on the reset screen send nothing', async ({ page }) => {
  const requests = recordApiRequests(page);
  await page.goto('/reset-password?token=irgendein-token');

  await page.getByPlaceholder('Neues Passwort').fill('neues-passwort-1');
  await page.getByPlaceholder('Passwort bestätigen').fill('neues-passwort-2');
  await page.getByRole('button', { name: 'Passwort ändern' }).click();

  await expect(page.getByRole('alert')).toHaveText('Passwörter stimmen nicht überein');
  await expectNoApiRequests(page, requests);
});

test('a used or made-up reset token shows the backend text', async ({ page }) => {
  await page.goto('/reset-password?token=gibt-es-nicht');
  await page.getByPlaceholder('Neues Passwort').fill('neues-passwort-1');
  await page.getByPlaceholder('Passwort bestätigen').fill('neues-passwort-1');

  const answer = page.waitForResponse('**/api/auth/reset-password');
  await page.getByRole('button', { name: 'Passwort ändern' }).click();
  const response = await answer;
  const body = (await response.json()) as { error?: string };

  expect(response.ok()).toBe(false);
  await expect(page.getByRole('alert')).toHaveText(body.error || 'Fehler beim Zurücksetzen');
  await expect(page).toHaveURL('/reset-password?token=gibt-es-nicht');
});

for (const [path, subtitle, text] of [
  [
    '/reset-password',
    'Passwort zurücksetzen',
    'Kein gültiger Link. Bitte fordere einen neuen über "Passwort vergessen" an.',
  ],
  ['/confirm-email', 'E-Mail-Bestätigung', 'Kein gültiger Link.'],
] as const) {
  test(`${path} without a token shows its error and sends nothing`, async ({ page }) => {
    const requests = recordApiRequests(page);

    await page.goto(path);

    await expect(page.getByText(subtitle, { exact: true })).toBeVisible();
    await expect(page.getByRole('alert')).toHaveText(text);
    await expect(page.getByRole('button')).toHaveCount(0);
    await expectNoApiRequests(page, requests);
  });
}

test('a made-up confirmation token shows the backend text after one request', async ({ page }) => {
  const requests = recordApiRequests(page);
  const answer = page.waitForResponse('**/api/auth/confirm-email');

  await page.goto('/confirm-email?token=gibt-es-nicht');
  const response = await answer;
  const body = (await response.json()) as { error?: string };

  expect(response.ok()).toBe(false);
  await expect(page.getByRole('alert')).toHaveText(body.error || 'Bestätigung fehlgeschlagen');
  await expect(page.getByRole('link', { name: 'Zum Login' })).toBeVisible();
  expect(requests).toEqual(['POST /api/auth/confirm-email']);
});
