import { expect, test, type Page } from '@playwright/test';
import { gatewayWriter, openAppAs, sharedServer } from './support/community';
import { SERVER_ORIGIN } from './support/server';

// How a message's content is drawn for the reader: fenced code, "/me" actions and the row around them.

const composer = (page: Page) => page.locator('.chat-input-form textarea');
const messageRow = (page: Page, text: string) => page.locator('.chat-message', { hasText: text });

async function openChannel(page: Page, serverName: string, channelName: string) {
  await page.getByRole('button', { name: serverName, exact: true }).click();
  await page.locator('.panel-item', { hasText: channelName }).click();
  await expect(page.locator('.chat-header-name')).toHaveText(channelName);
  await expect(composer(page)).toBeEnabled();
}

const LONG_LINE = `const werte = [${Array.from({ length: 60 }, (_, index) => index).join(', ')}];`;
const CODE = [
  '// **nicht fett** https://example.org @everyone :wave: 😀',
  '<img src=x onerror=alert(1)>',
  '',
  '    eingerückt()',
  LONG_LINE,
].join('\n');

test('a fenced code block shows its code as typed, scrolls sideways and copies it', async ({ browser, request }) => {
  const { owner, member, server, talk } = await sharedServer(request, 'Code');
  const writer = await gatewayWriter(owner.token);
  await writer.say(talk.id, `Hier der Code:\n\`\`\`ts\n${CODE}\n\`\`\`\nund danach **fett**`);
  writer.close();

  const app = await openAppAs(browser, member);
  const { page } = app;
  await app.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: SERVER_ORIGIN });
  // A window a third of a wide screen wide, as with three windows side by side.
  await page.setViewportSize({ width: 900, height: 700 });
  await openChannel(page, server.name, talk.name);

  const row = messageRow(page, 'Hier der Code:');
  const block = row.locator('.md-code-frame');
  const code = block.locator('pre > code');
  await expect(code).toHaveText(CODE, { useInnerText: true });
  expect(await code.evaluate((element) => element.textContent)).toBe(CODE);
  await expect(code.locator('*')).toHaveCount(0);
  await expect(block.locator('.md-code-language')).toHaveText('ts');
  await expect(row.locator('strong')).toHaveText('fett');
  expect(await code.evaluate((element) => getComputedStyle(element).fontFamily)).toMatch(/mono/i);

  // The long line scrolls inside the block; the message row itself does not grow past the list.
  const pre = block.locator('pre');
  const sizes = await pre.evaluate((element) => ({ scroll: element.scrollWidth, client: element.clientWidth }));
  expect(sizes.scroll).toBeGreaterThan(sizes.client);
  const list = await page.locator('.message-list').boundingBox();
  const frame = await block.boundingBox();
  expect(frame!.x + frame!.width).toBeLessThanOrEqual(list!.x + list!.width);

  // The avatar stays beside the author line, not in the middle of the tall message.
  const avatar = await row.locator('.msg-gutter > *').first().boundingBox();
  const header = await row.locator('.msg-header').boundingBox();
  expect(Math.abs(avatar!.y - header!.y)).toBeLessThan(8);

  const copy = block.getByRole('button', { name: 'Code kopieren' });
  await copy.click();
  await expect(copy).toHaveText('Kopiert ✓');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(CODE);
  await expect(copy).toHaveText('Kopieren', { timeout: 5000 });
  await app.context.close();
});

test('an unclosed fence stays plain text; "/me" shows its words in italics without underscores', async ({
  browser,
  request,
}) => {
  const { member, server, talk } = await sharedServer(request, 'Me');
  const app = await openAppAs(browser, member);
  const { page } = app;
  await openChannel(page, server.name, talk.name);

  await composer(page).fill('```js\n<b>offen</b>');
  await composer(page).press('Enter');
  const open = messageRow(page, 'offen');
  await expect(open).toContainText('```js<b>offen</b>');
  await expect(open.locator('.md-code-frame, b')).toHaveCount(0);

  // The first Enter turns the command into its text, the second sends it.
  await composer(page).fill('/me winkt allen zu');
  await composer(page).press('Enter');
  await expect(composer(page)).toHaveValue('_winkt allen zu_');
  await composer(page).press('Enter');
  const action = messageRow(page, 'winkt allen zu');
  await expect(action.locator('.msg-content em')).toHaveText('winkt allen zu');
  await expect(action.locator('.msg-content')).not.toContainText('_');
  await app.context.close();
});
