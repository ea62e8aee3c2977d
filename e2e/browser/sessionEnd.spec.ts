import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { signIn, storedSession } from './support/page';
import { SERVER_ORIGIN, linkIn, mailTo, registerThroughApi } from './support/server';

type Account = Awaited<ReturnType<typeof registerThroughApi>>;

// A session that ends somewhere else (another device signs it out, the password is reset) sends the page
// to the sign-in screen with a notice, at once and after a reload.

const NOTICE = 'Deine Sitzung ist abgelaufen oder wurde beendet. Bitte melde dich erneut an.';

/** Signs in through the form and waits until the shell's gateway connection is up; answers its token. */
async function openApp(page: Page, account: Account): Promise<string> {
  // Listened for from the start: the answer may come before the sign-in has returned here.
  const authenticated = new Promise<void>((resolve) => {
    page.on('websocket', (socket) =>
      socket.on('framereceived', (frame) => {
        if (String(frame.payload).includes('auth_success')) resolve();
      }),
    );
  });
  await page.goto('/login');
  await signIn(page, account.email, account.password);
  await expect(page).toHaveURL('/app');
  await authenticated;
  return (await storedSession(page)).token!;
}

async function expectSentToSignIn(page: Page): Promise<void> {
  await expect(page).toHaveURL('/login');
  await expect(page.getByText(NOTICE)).toBeVisible();
  expect(await storedSession(page)).toMatchObject({ token: null, user: null });
}

async function resetPassword(request: APIRequestContext, account: Account): Promise<void> {
  expect(
    (await request.post(`${SERVER_ORIGIN}/api/auth/forgot-password`, { data: { email: account.email } })).ok(),
  ).toBe(true);
  const token = new URL(linkIn(await mailTo(account.email), '/reset-password')).searchParams.get('token');
  const reset = await request.post(`${SERVER_ORIGIN}/api/auth/reset-password`, {
    data: { token, password: 'ganz-neues-passwort-3' },
  });
  expect(reset.ok()).toBe(true);
}

test('signed out from another device, the open app goes to the sign-in screen with the notice', async ({
  page,
  request,
}) => {
  const account = await registerThroughApi(request);
  const token = await openApp(page, account);

  const signOut = await request.post(`${SERVER_ORIGIN}/api/auth/logout`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  expect(signOut.ok()).toBe(true);

  await expectSentToSignIn(page);
  // The user's own registration session, another device's, is still good.
  const me = await request.get(`${SERVER_ORIGIN}/api/users/me`, {
    headers: { Authorization: `Bearer ${account.token}` },
  });
  expect(me.ok()).toBe(true);
});

test('a password reset elsewhere sends the open app to the sign-in screen, where the new password works', async ({
  page,
  request,
}) => {
  const account = await registerThroughApi(request);
  await openApp(page, account);

  await resetPassword(request, account);

  await expectSentToSignIn(page);
  await signIn(page, account.email, 'ganz-neues-passwort-3');
  await expect(page).toHaveURL('/app');
  await expect(page.getByText(NOTICE)).toHaveCount(0);
});

test('a reload with an ended token lands on the sign-in screen, and the gateway does not try again', async ({
  page,
  request,
}) => {
  const account = await registerThroughApi(request);
  await page.goto('/login');
  await page.evaluate(
    ({ token, user }) => {
      localStorage.setItem('kestrun_token', token);
      localStorage.setItem('kestrun_user', JSON.stringify(user));
    },
    { token: account.token, user: account.user },
  );
  await resetPassword(request, account);
  let gatewayConnections = 0;
  page.on('websocket', (socket) => {
    if (socket.url().endsWith('/ws')) gatewayConnections += 1;
  });

  await page.goto('/app');

  await expectSentToSignIn(page);
  await expect(page.getByText('Wähle einen Kanal oder starte eine Unterhaltung')).toHaveCount(0);
  // The gateway retries every 3 s after a drop; after the end of a session it must not.
  await page.waitForTimeout(4000);
  expect(gatewayConnections).toBeLessThanOrEqual(1);
  await expect(page).toHaveURL('/login');
});
