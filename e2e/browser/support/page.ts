import { expect, type Page } from '@playwright/test';

/** Records every request the page sends to the API, as "METHOD /api/path". */
export function recordApiRequests(page: Page): string[] {
  const seen: string[] = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith('/api/')) seen.push(`${request.method()} ${url.pathname}`);
  });
  return seen;
}

/**
 * Asserts that the page sent no API request so far. A marker request is sent from the page and awaited
 * first: requests are reported in the order they leave, so anything sent before it has been recorded.
 */
export async function expectNoApiRequests(page: Page, seen: string[]): Promise<void> {
  const marker = page.waitForRequest((request) => request.url().endsWith('/api/healthz?marker'));
  await page.evaluate(() => fetch('/api/healthz?marker').then(() => undefined));
  await marker;
  expect(seen.filter((entry) => entry !== 'GET /api/healthz')).toEqual([]);
}

export async function storedSession(page: Page) {
  return page.evaluate(() => ({
    token: localStorage.getItem('kestrun_token'),
    user: localStorage.getItem('kestrun_user'),
    layout: localStorage.getItem('kestrun_layout'),
  }));
}

export async function signIn(page: Page, email: string, password: string): Promise<void> {
  await page.getByPlaceholder('Email').fill(email);
  await page.getByPlaceholder('Passwort', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Einloggen' }).click();
}
