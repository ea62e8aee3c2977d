import { expect, test, type Page } from '@playwright/test';
import { openAppAs, sharedServer } from './support/community';

const memberEntry = (page: Page, username: string) =>
  page
    .getByRole('complementary', { name: 'Mitglieder' })
    .locator('.member-entry')
    .filter({ has: page.getByText(username, { exact: true }) });

const composer = (page: Page) => page.locator('.chat-input-form textarea');

async function openChannel(page: Page, serverName: string, channelName: string) {
  await page.getByRole('button', { name: serverName, exact: true }).click();
  await page.locator('.channel-list .panel-item', { hasText: channelName }).click();
  await expect(composer(page)).toBeEnabled();
}

test('a timed-out member shows the clock to everyone and cannot write until it ends', async ({ browser, request }) => {
  const { owner, member, server } = await sharedServer(request, 'Ruhe');
  const memberApp = await openAppAs(browser, member);
  const ownerApp = await openAppAs(browser, owner);
  await openChannel(memberApp.page, server.name, 'plaudern');
  await openChannel(ownerApp.page, server.name, 'plaudern');

  await memberEntry(ownerApp.page, member.username).click({ button: 'right' });
  await ownerApp.page.getByRole('menuitem', { name: '⏱️ Timeout' }).click();
  const prompt = ownerApp.page.getByRole('dialog', { name: `${member.username} timeouten` });
  await prompt.getByRole('textbox').fill('1');
  await prompt.getByRole('textbox').press('Enter');

  for (const page of [ownerApp.page, memberApp.page]) {
    await expect(memberEntry(page, member.username)).toContainText('⏱️');
    await expect(memberEntry(page, owner.username)).not.toContainText('⏱️');
  }

  await composer(memberApp.page).fill('Darf ich noch?');
  await composer(memberApp.page).press('Enter');
  await expect(memberApp.page.getByRole('status')).toContainText('Timeout');
  await expect(ownerApp.page.getByText('Darf ich noch?')).toHaveCount(0);
  await expect(memberApp.page.locator('.chat-message', { hasText: 'Darf ich noch?' })).toHaveCount(0);
  // The refused text is back in the composer, not lost.
  await expect(composer(memberApp.page)).toHaveValue('Darf ich noch?');

  // The owner lifts it from the same menu; writing works again.
  await memberEntry(ownerApp.page, member.username).click({ button: 'right' });
  await ownerApp.page.getByRole('menuitem', { name: /Timeout aufheben/ }).click();
  await expect(memberEntry(memberApp.page, member.username)).not.toContainText('⏱️');
  await composer(memberApp.page).fill('Jetzt wieder');
  await composer(memberApp.page).press('Enter');
  await expect(ownerApp.page.getByText('Jetzt wieder')).toBeVisible();

  await ownerApp.context.close();
  await memberApp.context.close();
});

test('a banned member loses the server at once and cannot come back by its invite', async ({ browser, request }) => {
  const { owner, member, server } = await sharedServer(request, 'Bann');
  const memberApp = await openAppAs(browser, member);
  const ownerApp = await openAppAs(browser, owner);
  await openChannel(memberApp.page, server.name, 'plaudern');
  await ownerApp.page.getByRole('button', { name: server.name, exact: true }).click();

  await memberEntry(ownerApp.page, member.username).click({ button: 'right' });
  await ownerApp.page.getByRole('menuitem', { name: '🔨 Bannen' }).click();
  await ownerApp.page.getByRole('dialog', { name: 'Mitglied bannen' }).getByRole('button', { name: 'Bannen' }).click();

  await expect(memberApp.page.getByRole('status')).toContainText('Du wurdest von diesem Server gebannt.');
  await expect(memberApp.page.getByRole('button', { name: server.name, exact: true })).toHaveCount(0);
  await expect(composer(memberApp.page)).toHaveCount(0);
  await expect(memberEntry(ownerApp.page, member.username)).toHaveCount(0);

  const rejoin = await request.post(`/api/servers/join/${server.invite_code}`, {
    headers: { Authorization: `Bearer ${member.token}` },
  });
  expect(rejoin.status()).toBe(403);

  await ownerApp.context.close();
  await memberApp.context.close();
});
