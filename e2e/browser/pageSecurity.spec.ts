import { expect, test } from '@playwright/test';
import { openAppAs, sharedServer } from './support/community';
import { SERVER_ORIGIN } from './support/server';

// The page carries its defences: the app works under its content security policy, and a script that an
// attacker slips into the page does not run.

test('the app runs under its content security policy, which stops an injected inline script', async ({
  browser,
  request,
}) => {
  const page = await request.get(`${SERVER_ORIGIN}/`);
  const policy = page.headers()['content-security-policy'] ?? '';
  expect(policy).toContain("script-src 'self';");
  expect(policy).toContain("frame-ancestors 'none'");
  expect(page.headers()['referrer-policy']).toBe('no-referrer');

  const { owner, server, talk } = await sharedServer(request, 'Schutz');
  const app = await openAppAs(browser, owner);
  const violations: string[] = [];
  app.page.on('console', (message) => {
    if (message.type() === 'error' && message.text().includes('Content Security Policy'))
      violations.push(message.text());
  });
  await app.page.getByRole('button', { name: server.name, exact: true }).click();
  await app.page.locator('.channel-name', { hasText: talk.name }).click();
  const composer = app.page.locator('.chat-input-form textarea');
  await composer.fill('Alles läuft');
  await composer.press('Enter');
  await expect(app.page.locator('[id^="msg-"]', { hasText: 'Alles läuft' })).toBeVisible();
  // The app itself asks for nothing its policy forbids.
  expect(violations).toEqual([]);

  const blocked = await app.page.evaluate(
    () =>
      new Promise<{ ran: boolean; directive: string }>((resolve) => {
        document.addEventListener(
          'securitypolicyviolation',
          (event) => resolve({ ran: 'injected' in window, directive: event.effectiveDirective }),
          { once: true },
        );
        const script = document.createElement('script');
        script.textContent = 'window.injected = true;';
        document.body.append(script);
      }),
  );
  expect(blocked).toEqual({ ran: false, directive: 'script-src-elem' });
});
