import { expect, test, type Page } from '@playwright/test';
import { createCategory, openAppAs, sharedServer } from './support/community';
import { SERVER_ORIGIN } from './support/server';

const memberList = (page: Page) => page.getByRole('complementary', { name: 'Mitglieder' });

const channelRow = (page: Page, name: string) =>
  page.locator('.sidebar-left .channel-list .panel-item').filter({ hasText: name });

const serverTab = (page: Page, name: string) => page.getByRole('button', { name, exact: true });

async function openServerSettings(page: Page) {
  await page.getByTitle('Settings', { exact: true }).click();
  return page.getByRole('dialog', { name: 'Server-Einstellungen' });
}

// A one-pixel PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);

test("the owner's new role colours and groups the member live", async ({ browser, request }) => {
  const { owner, member, server } = await sharedServer(request, 'Rollen');
  const memberApp = await openAppAs(browser, member);
  const ownerApp = await openAppAs(browser, owner);
  await serverTab(memberApp.page, server.name).click();
  await serverTab(ownerApp.page, server.name).click();
  await expect(memberList(memberApp.page).getByRole('region', { name: 'ONLINE' })).toContainText(member.username);

  const settings = await openServerSettings(ownerApp.page);
  await settings.getByRole('tab', { name: '🎭 Rollen' }).click();
  await settings.getByRole('button', { name: '+ Neu' }).click();
  const editor = settings.getByTestId('role-editor');
  await editor.getByRole('textbox').first().fill('Moderator');
  await editor.getByRole('button', { name: '#ef4444' }).click();
  await editor.getByRole('switch', { name: 'Mitglieder separat anzeigen' }).click();
  await editor.getByRole('button', { name: 'Speichern', exact: true }).click();
  await expect(settings.getByText('✓ Gespeichert!')).toBeVisible();

  await settings.getByRole('tab', { name: /👥 Mitglieder/ }).click();
  await settings.locator('.ss-member-row', { hasText: member.username }).click();
  const roles = settings.getByTestId('member-roles');
  await expect(roles.getByRole('heading')).toHaveText(`Rollen von @${member.username}`);
  await roles.getByRole('checkbox', { name: 'Moderator' }).click();
  await expect(roles.getByRole('checkbox', { name: 'Moderator' })).toHaveAttribute('aria-checked', 'true');
  await settings.getByRole('button', { name: '✕ Schließen (ESC)' }).click();
  await expect(settings).toHaveCount(0);

  // The member sees themself in a group of the new role, in its colour, without reloading.
  const group = memberList(memberApp.page).getByRole('region', { name: 'MODERATOR' });
  await expect(group.getByRole('heading')).toHaveText('MODERATOR — 1');
  await expect(group.locator('.member-name', { hasText: member.username })).toHaveCSS('color', 'rgb(239, 68, 68)');
  await expect(memberList(memberApp.page).getByRole('region', { name: 'ONLINE' })).not.toContainText(member.username);

  await ownerApp.context.close();
  await memberApp.context.close();
});

test('a channel the owner hides from everyone disappears for the member live', async ({ browser, request }) => {
  const { owner, member, server } = await sharedServer(request, 'Sicht');
  const memberApp = await openAppAs(browser, member);
  const ownerApp = await openAppAs(browser, owner);
  await serverTab(memberApp.page, server.name).click();
  await channelRow(memberApp.page, 'plaudern').click();
  await serverTab(ownerApp.page, server.name).click();

  await channelRow(ownerApp.page, 'plaudern').getByRole('button', { name: 'plaudern: Einstellungen' }).click();
  const dialog = ownerApp.page.getByTestId('channel-settings');
  await dialog.getByRole('tab', { name: '🔒 Berechtigungen' }).click();
  await expect(dialog.getByRole('heading', { name: 'Berechtigungen für # plaudern' })).toBeVisible();
  const editor = dialog.getByTestId('overwrite-editor');
  await editor.getByRole('button', { name: 'everyone', exact: true }).click();
  await editor.getByRole('group', { name: 'Kanal sehen' }).getByRole('button', { name: '✕' }).click();
  await editor.getByRole('button', { name: 'Berechtigungen speichern' }).click();

  await expect(channelRow(memberApp.page, 'plaudern')).toHaveCount(0);
  await expect(channelRow(memberApp.page, 'neuigkeiten')).toBeVisible();
  // The owner still sees it, and the editor shows the stored deny after the dialog is opened anew.
  await dialog.getByRole('button', { name: '✕ ESC' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(channelRow(ownerApp.page, 'plaudern')).toBeVisible();
  await channelRow(ownerApp.page, 'plaudern').click({ button: 'right' });
  await ownerApp.page.getByRole('menuitem', { name: '⚙️ Kanal-Einstellungen' }).click();
  await dialog.getByRole('tab', { name: '🔒 Berechtigungen' }).click();
  await editor.getByRole('button', { name: 'everyone', exact: true }).click();
  await expect(editor.getByRole('group', { name: 'Kanal sehen' }).getByRole('button', { name: '✕' })).toHaveAttribute(
    'aria-pressed',
    'true',
  );

  await ownerApp.context.close();
  await memberApp.context.close();
});

test('a channel made with the dialog appears for both, with its kind', async ({ browser, request }) => {
  const { owner, member, server } = await sharedServer(request, 'Neu');
  const memberApp = await openAppAs(browser, member);
  const ownerApp = await openAppAs(browser, owner);
  await serverTab(memberApp.page, server.name).click();
  await serverTab(ownerApp.page, server.name).click();

  await ownerApp.page.getByTitle('Kanal', { exact: true }).click();
  const form = ownerApp.page.getByRole('dialog', { name: 'Kanal erstellen' });
  await form.getByPlaceholder('z.B. allgemein-chat').fill('Termine');
  await form.getByTestId('channel-kind-announcement').click();
  await form.getByRole('button', { name: 'Erstellen', exact: true }).click();
  const permissions = ownerApp.page.getByRole('dialog', { name: '✅ #Termine erstellt' });
  await expect(permissions.getByTestId('overwrite-editor')).toBeVisible();
  await permissions.getByRole('button', { name: 'Fertig' }).click();
  await expect(permissions).toHaveCount(0);

  for (const page of [ownerApp.page, memberApp.page]) {
    await expect(channelRow(page, 'Termine')).toBeVisible();
    await expect(channelRow(page, 'Termine').getByTitle('Ankündigungs-Kanal')).toBeVisible();
  }

  await ownerApp.context.close();
  await memberApp.context.close();
});

test("the server's new name and icon reach the member live", async ({ browser, request }) => {
  const { owner, member, server } = await sharedServer(request, 'Bild');
  const memberApp = await openAppAs(browser, member);
  const ownerApp = await openAppAs(browser, owner);
  await serverTab(memberApp.page, server.name).click();
  await serverTab(ownerApp.page, server.name).click();

  const settings = await openServerSettings(ownerApp.page);
  await settings
    .locator('input[type="file"]')
    .nth(1)
    .setInputFiles({ name: 'icon.png', mimeType: 'image/png', buffer: PNG });
  await expect(settings.getByTestId('server-icon-preview').locator('img')).toHaveAttribute(
    'src',
    /\/uploads\/.+\?t=\d+/,
  );
  await expect(serverTab(memberApp.page, server.name).locator('img')).toHaveAttribute('src', /\/uploads\//);

  const renamed = `${server.name} neu`;
  await settings.getByLabel('Server-Name').fill(renamed);
  await settings.getByRole('button', { name: 'Änderungen speichern' }).click();
  await expect(settings.getByText('✓ Gespeichert!')).toBeVisible();
  await expect(serverTab(memberApp.page, renamed)).toBeVisible();
  await expect(memberApp.page.locator('.sidebar-server-name')).toHaveText(renamed);
  await expect(ownerApp.page.locator('.sidebar-server-name')).toHaveText(renamed);

  await ownerApp.context.close();
  await memberApp.context.close();
});

test('a renewed invite link is shown to the owner and the old one leads nowhere', async ({ browser, request }) => {
  const { owner, member, server } = await sharedServer(request, 'Einladung');
  const ownerApp = await openAppAs(browser, owner);
  await serverTab(ownerApp.page, server.name).click();
  const settings = await openServerSettings(ownerApp.page);
  await settings.getByRole('tab', { name: '📨 Einladungen' }).click();
  const field = settings.getByRole('textbox', { name: 'Permanenter Invite-Link' });
  await expect(field).toHaveValue(new RegExp(`/invite/${server.invite_code}$`));

  await settings.getByRole('button', { name: '🔄 Invite-Link erneuern' }).click();
  await ownerApp.page
    .getByRole('dialog', { name: 'Invite-Link erneuern?' })
    .getByRole('button', { name: 'Erneuern' })
    .click();
  await expect(field).not.toHaveValue(new RegExp(`/invite/${server.invite_code}$`));
  const link = await field.inputValue();
  expect(link).toMatch(/\/invite\/[A-Za-z0-9]{10}$/);

  const memberApp = await openAppAs(browser, member);
  await memberApp.page.goto(`/invite/${server.invite_code}`);
  await expect(memberApp.page.getByText('Ungültiger oder abgelaufener Invite-Link')).toBeVisible();
  await memberApp.page.goto(new URL(link).pathname);
  await expect(memberApp.page.getByText(server.name)).toBeVisible();

  await ownerApp.context.close();
  await memberApp.context.close();
});

test("a category renamed and deleted in the settings changes the member's channel list live", async ({
  browser,
  request,
}) => {
  const { owner, member, server } = await sharedServer(request, 'Bereiche');
  const category = await createCategory(request, owner, server.id, 'Spiele');
  const made = await request.post(`${SERVER_ORIGIN}/api/servers/${server.id}/channels`, {
    headers: { Authorization: `Bearer ${owner.token}` },
    data: { name: 'brettspiele', type: 'text', category_id: category.id },
  });
  expect(made.ok()).toBe(true);
  const memberApp = await openAppAs(browser, member);
  const ownerApp = await openAppAs(browser, owner);
  await serverTab(memberApp.page, server.name).click();
  await serverTab(ownerApp.page, server.name).click();
  const block = memberApp.page.locator('.category-block');
  await expect(block.locator('.category-name')).toHaveText('SPIELE');
  await expect(block.locator('.panel-item', { hasText: 'brettspiele' })).toBeVisible();

  const settings = await openServerSettings(ownerApp.page);
  await settings.getByRole('tab', { name: '📁 Kategorien' }).click();
  const row = settings.getByTestId(`category-${category.id}`);
  await expect(row).toContainText('1 Kanal');
  await row.getByRole('textbox').fill('Würfelrunde');
  await row.getByRole('button', { name: 'Umbenennen' }).click();
  await expect(block.locator('.category-name')).toHaveText('WÜRFELRUNDE');
  await expect(ownerApp.page.locator('.category-block .category-name')).toHaveText('WÜRFELRUNDE');

  await row.getByRole('button', { name: 'Löschen' }).click();
  const question = ownerApp.page.getByRole('dialog', { name: 'Kategorie löschen?' });
  await expect(question).toContainText('Ihr Kanal bleibt erhalten');
  await question.getByRole('button', { name: 'Löschen' }).click();
  await expect(row).toHaveCount(0);
  for (const page of [memberApp.page, ownerApp.page]) {
    await expect(page.locator('.category-block')).toHaveCount(0);
    await expect(channelRow(page, 'brettspiele')).toBeVisible();
  }

  // The audit log reads in German, with names where the entries hold ids.
  await settings.getByRole('tab', { name: '📋 Audit-Log' }).click();
  const deleted = settings.locator('.it-audit-entry', { hasText: 'Kategorie gelöscht' });
  await expect(deleted).toContainText(`Kategorie gelöscht von ${owner.username}`);
  await expect(deleted).toContainText('Kategorie: Würfelrunde');
  const created = settings.locator('.it-audit-entry', { hasText: 'Kanal erstellt' }).filter({ hasText: 'brettspiele' });
  await expect(created).toContainText('Kanal: #brettspiele');
  expect(await settings.getByRole('tabpanel').textContent()).not.toContain(category.id);
  await ownerApp.page.screenshot({ path: '/tmp/admin-shots/audit-log.png' });

  await ownerApp.context.close();
  await memberApp.context.close();
});
