import { expect, type Browser, type Page } from '@playwright/test';
import type { SignedUp } from '../browser/support/community';

// What the voice tests share: a signed-in page with the test look into the voice session.

/** A browser context of its own, signed in as `user`, with the test look into the voice session. */
export async function openApp(browser: Browser, user: SignedUp): Promise<Page> {
  const context = await browser.newContext({ permissions: ['microphone', 'camera'] });
  await context.addInitScript(
    ({ token, record }) => {
      localStorage.setItem('kestrun_token', token);
      localStorage.setItem('kestrun_user', record);
      (window as unknown as { __KESTRUN_TEST__: boolean }).__KESTRUN_TEST__ = true;
    },
    { token: user.token, record: JSON.stringify(user.user) },
  );
  const page = await context.newPage();
  await page.goto('/app');
  await expect(page.getByText('Wähle einen Kanal oder starte eine Unterhaltung')).toBeVisible();
  return page;
}

export async function openServer(page: Page, name: string) {
  await page.getByRole('button', { name, exact: true }).click();
}

/** The tile of `userId` on this page. */
export const tileOf = (page: Page, userId: string) =>
  page.locator(`[data-testid="voice-tile"][data-user-id="${userId}"]`);
