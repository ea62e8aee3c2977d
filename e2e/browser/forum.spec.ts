import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { createServer, gatewayWriter, joinServer, openAppAs, type AppWindow, type SignedUp } from './support/community';
import { registerThroughApi, SERVER_ORIGIN } from './support/server';

// A forum channel seen by its owner and a member side by side: a post, its replies, and the owner's pin
// and archive reaching the member live.

async function createForum(request: APIRequestContext, owner: SignedUp, serverId: string, name: string) {
  const answer = await request.post(`${SERVER_ORIGIN}/api/servers/${serverId}/channels`, {
    headers: { Authorization: `Bearer ${owner.token}` },
    data: { name, type: 'forum', category_id: null, is_announcement: false, media_only: false },
  });
  expect(answer.ok(), `creating the forum failed: ${await answer.text()}`).toBe(true);
  return (await answer.json()) as { id: string; name: string };
}

const forumList = (page: Page) => page.getByRole('region', { name: 'Forum' });
const postCard = (page: Page, title: string) => page.getByTestId('forum-card').filter({ hasText: title });
const postTitle = (page: Page) => page.locator('.forum-post-title');
const replyInput = (page: Page) => page.getByPlaceholder('Antworten...');
const replyRow = (page: Page, text: string) => page.getByTestId('forum-reply').filter({ hasText: text });

async function openForum(app: AppWindow, serverName: string, forumName: string) {
  const { page } = app;
  await page.getByRole('button', { name: serverName, exact: true }).click();
  await page.locator('.panel-item', { hasText: forumName }).click();
  await expect(forumList(page)).toBeVisible();
}

test('a post is answered live, and its pin and archive reach the other member at once', async ({
  browser,
  request,
}) => {
  const owner = await registerThroughApi(request);
  const member = await registerThroughApi(request);
  const server = await createServer(request, owner, `Forum ${owner.username}`);
  const forum = await createForum(request, owner, server.id, 'fragen');
  await joinServer(request, member, server.invite_code);

  const ownerApp = await openAppAs(browser, owner);
  await openForum(ownerApp, server.name, forum.name);
  await expect(forumList(ownerApp.page)).toContainText('Noch keine Posts in diesem Forum. Sei der/die Erste!');
  await ownerApp.page.getByRole('button', { name: '+ Neuer Post' }).click();
  const dialog = ownerApp.page.getByRole('dialog', { name: '📋 Neuer Forum-Post' });
  await dialog.getByPlaceholder("Worum geht's?").fill('Wie richte ich den Server ein?');
  await dialog.getByPlaceholder('Details, Kontext, Fragen...').fill('Ich komme beim ersten Schritt nicht weiter.');
  await dialog.getByRole('button', { name: 'Erstellen' }).click();
  await expect(dialog).toBeHidden();
  await expect(postCard(ownerApp.page, 'Wie richte ich den Server ein?')).toContainText(`von ${owner.username}`);

  const memberApp = await openAppAs(browser, member);
  await openForum(memberApp, server.name, forum.name);
  const card = postCard(memberApp.page, 'Wie richte ich den Server ein?');
  await expect(card).toContainText('0 Antworten');
  await expect(card).not.toContainText('📌');

  // The owner has the post open when the answer is written.
  await postCard(ownerApp.page, 'Wie richte ich den Server ein?').click();
  await expect(postTitle(ownerApp.page)).toHaveText('Wie richte ich den Server ein?');
  await card.click();
  await expect(postTitle(memberApp.page)).toHaveText('Wie richte ich den Server ein?');
  await expect(memberApp.page.getByRole('button', { name: 'Anpinnen' })).toHaveCount(0);
  await replyInput(memberApp.page).fill('Schau in die Einstellungen unter **Übersicht**.');
  await replyInput(memberApp.page).press('Enter');
  await expect(replyInput(memberApp.page)).toHaveValue('');

  await expect(replyRow(memberApp.page, 'Schau in die Einstellungen')).toHaveCount(1);
  const seenByOwner = replyRow(ownerApp.page, 'Schau in die Einstellungen');
  await expect(seenByOwner).toHaveCount(1);
  await expect(seenByOwner).toContainText(member.username);
  await expect(seenByOwner.locator('strong', { hasText: 'Übersicht' })).toBeVisible();

  await ownerApp.page.getByRole('button', { name: 'Anpinnen' }).click();
  await expect(ownerApp.page.getByRole('button', { name: 'Entpinnen' })).toBeVisible();
  await ownerApp.page.getByRole('button', { name: 'Archivieren' }).click();
  await expect(ownerApp.page.getByRole('button', { name: 'Reaktivieren' })).toBeVisible();
  await expect(replyInput(ownerApp.page)).toHaveCount(0);

  await expect(postTitle(memberApp.page)).toContainText('📌');
  await expect(postTitle(memberApp.page).getByText('Archiviert', { exact: true })).toBeVisible();
  await expect(replyInput(memberApp.page)).toHaveCount(0);
  await expect(memberApp.page.getByRole('button', { name: 'Senden' })).toHaveCount(0);

  // Back in the list, the reloaded card shows the pin and the answer.
  await memberApp.page.getByRole('button', { name: '← Zurück zur Übersicht' }).click();
  await expect(card).toContainText('📌');
  await expect(card).toContainText('1 Antwort');

  await ownerApp.context.close();
  await memberApp.context.close();
});

test("the post list follows the other member's posts, replies and upvotes without a reload", async ({
  browser,
  request,
}) => {
  const owner = await registerThroughApi(request);
  const member = await registerThroughApi(request);
  const server = await createServer(request, owner, `Live ${owner.username}`);
  const forum = await createForum(request, owner, server.id, 'live');
  await joinServer(request, member, server.invite_code);
  const memberApp = await openAppAs(browser, member);
  await openForum(memberApp, server.name, forum.name);
  await expect(forumList(memberApp.page)).toContainText('Noch keine Posts in diesem Forum.');

  const asOwner = { Authorization: `Bearer ${owner.token}` };
  const created = await request.post(`${SERVER_ORIGIN}/api/channels/${forum.id}/forum/posts`, {
    headers: asOwner,
    data: { title: 'Frisch gepostet', content: 'Der ganze erste Text, nicht nur sein Anfang.', tagIds: [] },
  });
  expect(created.ok()).toBe(true);
  const post = (await created.json()) as { id: string };
  const card = postCard(memberApp.page, 'Frisch gepostet');
  await expect(card).toContainText('0 Antworten');

  expect((await request.post(`${SERVER_ORIGIN}/api/forum/posts/${post.id}/upvote`, { headers: asOwner })).ok()).toBe(
    true,
  );
  await expect(card.getByRole('button', { name: '▲ 1' })).toHaveAttribute('aria-pressed', 'false');
  const writer = await gatewayWriter(owner.token);
  await writer.reply(post.id, 'Erste Antwort');
  await expect(card).toContainText('1 Antwort');
  writer.close();

  // Opened, the post shows its opening text in full.
  await card.click();
  await expect(memberApp.page.getByRole('article', { name: 'Beitrag' })).toContainText(
    'Der ganze erste Text, nicht nur sein Anfang.',
  );
  await memberApp.context.close();
});
