import { expect, test, type Page } from '@playwright/test';
import { openAppAs, sharedServer } from './support/community';

// A cosmetic item claimed in the shop and worn: another member sees it on the wearer's entry at once.

function memberEntry(page: Page, username: string) {
  return page
    .getByRole('complementary', { name: 'Mitglieder' })
    .locator('.member-entry')
    .filter({ has: page.getByText(username, { exact: true }) });
}

test("a frame claimed in the shop shows around its wearer's picture in another member's list", async ({
  browser,
  request,
}) => {
  const { owner, member, server } = await sharedServer(request, 'Rahmen');
  const ownerApp = await openAppAs(browser, owner);
  await ownerApp.page.getByRole('button', { name: server.name, exact: true }).click();
  const seen = memberEntry(ownerApp.page, member.username);
  const wearerApp = await openAppAs(browser, member);
  await expect(seen).toBeVisible();
  await expect(seen.locator('.avatar-frame')).not.toHaveClass(/frame-nebula/);

  const { page } = wearerApp;
  await page.getByTitle('Einstellungen').first().click();
  await page.getByRole('tab', { name: '🛍️ Shop' }).click();
  const card = page.getByRole('article', { name: 'Nebula' });
  await card.getByRole('button', { name: 'Freischalten' }).click();
  const frameToggle = card.getByRole('button', { name: /Avatar-Rahmen/ });
  await expect(frameToggle).toContainText('Aktivieren');
  await frameToggle.click();
  await expect(frameToggle).toContainText('✓ Aktiv');

  // The owner's list changes without a reload, and keeps the frame after one.
  await expect(seen.locator('.avatar-frame')).toHaveClass(/frame-nebula/);
  await ownerApp.page.reload();
  await ownerApp.page.getByRole('button', { name: server.name, exact: true }).click();
  await expect(memberEntry(ownerApp.page, member.username).locator('.avatar-frame')).toHaveClass(/frame-nebula/);

  // Taking it off reaches the owner too.
  await frameToggle.click();
  await expect(frameToggle).toContainText('Aktivieren');
  await expect(memberEntry(ownerApp.page, member.username).locator('.avatar-frame')).not.toHaveClass(/frame-nebula/);
});
