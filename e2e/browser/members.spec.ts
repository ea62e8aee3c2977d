import { expect, test, type Page } from '@playwright/test';
import { openAppAs, sharedServer } from './support/community';

function memberList(page: Page) {
  return page.getByRole('complementary', { name: 'Mitglieder' });
}

function memberEntry(page: Page, username: string) {
  return memberList(page)
    .locator('.member-entry')
    .filter({ has: page.getByText(username, { exact: true }) });
}

test('the owner sees the member online and kicks them from the member list', async ({ browser, request }) => {
  const { owner, member, server } = await sharedServer(request, 'Liste');
  const memberApp = await openAppAs(browser, member);
  const ownerApp = await openAppAs(browser, owner);
  const { page } = ownerApp;

  await page.getByRole('button', { name: server.name, exact: true }).click();
  await expect(memberList(page).getByRole('heading', { level: 2 })).toHaveText('MITGLIEDER — 2');
  const online = memberList(page).getByRole('region', { name: 'ONLINE' });
  await expect(online.getByRole('heading')).toHaveText('ONLINE — 2');
  await expect(online.getByText(member.username, { exact: true })).toBeVisible();
  await expect(memberEntry(page, owner.username)).toContainText('👑');
  await expect(memberEntry(page, member.username)).not.toContainText('👑');

  await memberEntry(page, member.username).click({ button: 'right' });
  const menu = page.getByRole('menu', { name: member.username });
  await expect(menu.getByRole('menuitem')).toHaveText([
    '👤 Profil anzeigen',
    '💬 Nachricht senden',
    '📋 User-ID kopieren',
    '👢 Kicken',
    '🔨 Bannen',
    '⏱️ Timeout',
  ]);
  await menu.getByRole('menuitem', { name: '👢 Kicken' }).click();
  const dialog = page.getByRole('dialog', { name: 'Mitglied kicken' });
  await expect(dialog).toContainText(`${member.username} wirklich kicken?`);
  await dialog.getByRole('button', { name: 'Kicken' }).click();

  // The list changes only when the backend tells the shell to load it again.
  await expect(memberEntry(page, member.username)).toHaveCount(0);
  await expect(memberList(page).getByRole('heading', { level: 2 })).toHaveText('MITGLIEDER — 1');
  await expect(memberApp.page.getByRole('button', { name: server.name, exact: true })).toHaveCount(0);

  await ownerApp.context.close();
  await memberApp.context.close();
});
