import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { expect, test, type APIRequestContext, type Locator, type Page } from '@playwright/test';
import { createServer, gatewayWriter, joinServer, openAppAs, sharedServer } from './support/community';
import { registerThroughApi, SERVER_ORIGIN } from './support/server';

// The client read by axe-core the way a screen reader reads it, and driven with the keyboard alone.

// Evaluated rather than added as a script tag: the page's policy admits no inline script, rightly.
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const IMPACTS = ['critical', 'serious', 'moderate', 'minor'] as const;
type Impact = (typeof IMPACTS)[number];

interface Finding {
  id: string;
  impact: Impact | null;
  help: string;
  targets: string[];
}

/** Runs axe-core on the page (or the part `within` selects) and returns every violation it finds. */
async function scan(page: Page, within?: string): Promise<Finding[]> {
  await page.evaluate(axeSource);
  return page.evaluate(async (selector) => {
    const axe = (window as unknown as { axe: { run: (context: unknown, options: unknown) => Promise<AxeResult> } }).axe;
    interface AxeResult {
      violations: { id: string; impact: string | null; help: string; nodes: { target: unknown[] }[] }[];
    }
    const result = await axe.run(selector ? { include: [selector] } : document, { resultTypes: ['violations'] });
    return result.violations.map((violation) => ({
      id: violation.id,
      impact: violation.impact as Impact | null,
      help: violation.help,
      targets: violation.nodes.map((node) => node.target.join(' ')),
    }));
  }, within);
}

/** Scans, logs the count per impact, and expects nothing serious or critical. */
async function expectAccessible(page: Page, view: string, within?: string) {
  const findings = await scan(page, within);
  const counts = Object.fromEntries(IMPACTS.map((impact) => [impact, 0])) as Record<Impact, number>;
  for (const finding of findings) if (finding.impact) counts[finding.impact] += finding.targets.length;
  console.log(`axe ${view}: ${IMPACTS.map((impact) => `${impact} ${counts[impact]}`).join(', ')}`);
  for (const finding of findings) console.log(`  ${finding.impact} ${finding.id}: ${finding.targets.join(' | ')}`);
  const grave = findings.filter((finding) => finding.impact === 'serious' || finding.impact === 'critical');
  expect.soft(grave, `serious or critical violations in ${view}`).toEqual([]);
}

const channelRow = (page: Page, name: string) =>
  page.locator('.sidebar-left .channel-list .panel-item').filter({ hasText: name });
const composer = (page: Page) => page.locator('.chat-input-form textarea');

async function voiceChannel(request: APIRequestContext, token: string, serverId: string) {
  const answer = await request.post(`${SERVER_ORIGIN}/api/servers/${serverId}/channels`, {
    headers: { Authorization: `Bearer ${token}` },
    data: { name: 'sprechen', type: 'voice', category_id: null, is_announcement: false, media_only: false },
  });
  expect(answer.ok(), await answer.text()).toBe(true);
}

test('the sign-in screen has no serious violations', async ({ page }) => {
  await page.goto('/login');
  await expect(page.getByRole('button', { name: 'Einloggen' })).toBeVisible();
  await expectAccessible(page, 'sign-in');
});

test('the shell, member list, settings, server settings and voice view have no serious violations', async ({
  browser,
  request,
}) => {
  const { owner, member, server, talk } = await sharedServer(request, 'Zugang');
  await voiceChannel(request, owner.token, server.id);
  const writer = await gatewayWriter(member.token);
  await writer.say(talk.id, 'Hallo aus der Runde');
  const { page, context } = await openAppAs(browser, owner);

  await page.getByRole('button', { name: server.name, exact: true }).click();
  await channelRow(page, 'plaudern').click();
  await expect(page.getByText('Hallo aus der Runde')).toBeVisible();
  await expectAccessible(page, 'shell with a channel open');

  const members = page.getByRole('complementary', { name: 'Mitglieder' });
  await expect(members.getByText(member.username, { exact: true })).toBeVisible();
  await expectAccessible(page, 'member list', 'aside.member-panel');
  await members.getByText(member.username, { exact: true }).click({ button: 'right' });
  await expect(page.getByRole('menu', { name: member.username })).toBeVisible();
  await expectAccessible(page, 'member menu', '.context-menu');
  await page.keyboard.press('Escape');
  await expect(page.getByRole('menu')).toHaveCount(0);

  await page.getByRole('button', { name: 'Einstellungen', exact: true }).click();
  await expect(page.getByRole('dialog', { name: 'Einstellungen' })).toBeVisible();
  await expectAccessible(page, 'settings dialog');
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog', { name: 'Einstellungen' })).toHaveCount(0);

  await page.getByRole('button', { name: 'Server-Einstellungen', exact: true }).click();
  await expect(page.getByRole('dialog', { name: 'Server-Einstellungen' })).toBeVisible();
  await expectAccessible(page, 'server settings');
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog', { name: 'Server-Einstellungen' })).toHaveCount(0);

  await channelRow(page, 'sprechen').click();
  await expect(page.getByTestId('voice-view')).toBeVisible();
  await expectAccessible(page, 'voice view');

  writer.close();
  await context.close();
});

test('a direct message conversation has no serious violations', async ({ browser, request }) => {
  const anna = await registerThroughApi(request);
  const bernd = await registerThroughApi(request);
  const server = await createServer(request, anna, `Nachbarn ${anna.username}`);
  await joinServer(request, bernd, server.invite_code);
  const { page, context } = await openAppAs(browser, anna);

  await page.getByTitle('Direktnachrichten', { exact: true }).click();
  await page.getByRole('button', { name: 'Neue Nachricht' }).click();
  const dialog = page.getByRole('dialog', { name: 'Neue Nachricht' });
  await dialog.getByLabel('Nutzer suchen...').fill(bernd.username);
  await dialog.getByRole('listitem').filter({ hasText: bernd.username }).click();
  await composer(page).fill('Hallo Bernd');
  await composer(page).press('Enter');
  await expect(page.locator('.message-list').getByText('Hallo Bernd')).toBeVisible();
  await expectAccessible(page, 'direct message');

  await context.close();
});

/** Presses Tab (Shift+Tab when `back`) until the focused element is `target`; fails after `limit` presses. */
async function tabTo(page: Page, target: Locator, { back = false, limit = 60 } = {}) {
  for (let presses = 0; presses < limit; presses += 1) {
    if (await target.evaluate((element) => element === document.activeElement).catch(() => false)) return;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  await expect(target, `reached with Tab within ${limit} presses`).toBeFocused();
}

test('the keyboard alone signs in, opens a server and a channel, writes, and opens and closes the settings', async ({
  page,
  request,
}) => {
  const { member, server, talk } = await sharedServer(request, 'Tastatur');
  const owner = await registerThroughApi(request);
  await joinServer(request, owner, server.invite_code);
  const writer = await gatewayWriter(owner.token);

  await page.goto('/login');
  await tabTo(page, page.getByPlaceholder('Email'));
  await page.keyboard.type(member.email);
  await page.keyboard.press('Tab');
  await expect(page.getByPlaceholder('Passwort', { exact: true })).toBeFocused();
  await page.keyboard.type(member.password);
  await page.keyboard.press('Enter');
  await expect(page.getByText('Wähle einen Kanal oder starte eine Unterhaltung')).toBeVisible();

  await tabTo(page, page.getByRole('button', { name: server.name, exact: true }));
  await page.keyboard.press('Enter');
  const channel = page.locator('.channel-list').getByRole('button', { name: talk.name, exact: true });
  await tabTo(page, channel);
  await page.keyboard.press('Enter');
  await expect(channel).toHaveAttribute('aria-current', 'true');

  await tabTo(page, composer(page));
  await page.keyboard.type('Getippt, nicht geklickt');
  await page.keyboard.press('Enter');
  await expect(page.locator('.message-list').getByText('Getippt, nicht geklickt')).toBeVisible();

  // Another member's message is read out in the live region: author and text, once.
  await writer.say(talk.id, 'Gut gemacht');
  await expect(page.getByTestId('message-announcer')).toHaveText(`${owner.username}: Gut gemacht`);

  const settingsButton = page.getByRole('button', { name: 'Einstellungen', exact: true });
  await tabTo(page, settingsButton, { back: true });
  await page.keyboard.press('Enter');
  const settings = page.getByRole('dialog', { name: 'Einstellungen' });
  await expect(settings).toBeVisible();
  await expect(settings.locator(':focus')).toHaveCount(1);
  // Tab cycles inside the dialog and never reaches the page behind it.
  for (let presses = 0; presses < 40; presses += 1) {
    await page.keyboard.press('Tab');
    expect(await settings.evaluate((box) => box.contains(document.activeElement))).toBe(true);
  }
  await page.keyboard.press('Escape');
  await expect(settings).toHaveCount(0);
  await expect(settingsButton).toBeFocused();

  writer.close();
});

test('a menu opened from the keyboard walks its items with the arrow keys and closes on Escape', async ({
  browser,
  request,
}) => {
  const { owner, member, server } = await sharedServer(request, 'Menü');
  const { page, context } = await openAppAs(browser, owner);
  await page.getByRole('button', { name: server.name, exact: true }).click();
  const entry = page
    .getByRole('complementary', { name: 'Mitglieder' })
    .getByRole('button')
    .filter({ hasText: member.username });
  await entry.focus();
  await page.keyboard.press('Shift+F10');
  const menu = page.getByRole('menu', { name: member.username });
  await expect(menu).toBeVisible();
  const items = menu.getByRole('menuitem');
  await expect(items.first()).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await expect(items.nth(1)).toBeFocused();
  await page.keyboard.press('End');
  await expect(items.last()).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await expect(items.first()).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(menu).toHaveCount(0);
  await expect(entry).toBeFocused();
  await context.close();
});
