import { expect, test, type Page } from '@playwright/test';
import { createServer, joinServer, openAppAs, type AppWindow } from './support/community';
import { registerThroughApi } from './support/server';

// A server's events seen by its owner and a member: the owner plans one, both mark their interest, and
// the owner's deletion reaches the member's open view at once.

const eventsView = (page: Page) => page.getByRole('dialog', { name: 'Server-Events' });
const eventRow = (page: Page, name: string) => eventsView(page).getByRole('listitem').filter({ hasText: name });

/** Tomorrow at 19:30 local time, as a date-time input holds it. */
function tomorrowEvening(): string {
  const day = new Date(Date.now() + 24 * 3_600_000);
  const two = (value: number) => String(value).padStart(2, '0');
  return `${day.getFullYear()}-${two(day.getMonth() + 1)}-${two(day.getDate())}T19:30`;
}

async function openEvents(app: AppWindow, serverName: string) {
  await app.page.getByRole('button', { name: serverName, exact: true }).click();
  await app.page.getByTitle('Server-Events').click();
  await expect(eventsView(app.page)).toBeVisible();
}

test('an event planned by the owner shows for a member with its interest count, and its deletion reaches them', async ({
  browser,
  request,
}) => {
  const owner = await registerThroughApi(request);
  const member = await registerThroughApi(request);
  const server = await createServer(request, owner, `Events ${owner.username}`);
  await joinServer(request, member, server.invite_code);

  const ownerApp = await openAppAs(browser, owner);
  await openEvents(ownerApp, server.name);
  await expect(eventsView(ownerApp.page)).toContainText('Keine Events geplant');
  await eventsView(ownerApp.page).getByRole('button', { name: '+ Event erstellen' }).click();
  const form = eventsView(ownerApp.page).getByRole('form', { name: 'Event erstellen' });
  await form.getByPlaceholder('Event-Name').fill('Spieleabend');
  await form.getByLabel('Start *').fill(tomorrowEvening());
  await form.getByLabel('Kanal').selectOption({ label: '#allgemein' });
  await form.getByPlaceholder('Worum geht es bei diesem Event?').fill('Bringt Snacks mit.');
  await form.getByRole('button', { name: 'Erstellen' }).click();
  await expect(form).toBeHidden();
  const ownRow = eventRow(ownerApp.page, 'Spieleabend');
  await expect(ownRow).toContainText('🕐 ');
  await expect(ownRow).toContainText('19:30');
  await ownRow.getByRole('button', { name: 'Interessiert' }).click();
  await expect(ownRow).toContainText('👥 1 interessiert');

  const memberApp = await openAppAs(browser, member);
  await openEvents(memberApp, server.name);
  const row = eventRow(memberApp.page, 'Spieleabend');
  await expect(row).toContainText('Bringt Snacks mit.');
  await expect(row).toContainText('👥 1 interessiert');
  await expect(row.getByRole('button', { name: 'Event löschen' })).toHaveCount(0);
  await row.getByRole('button', { name: 'Interessiert', exact: true }).click();
  await expect(row.getByRole('button', { name: '✓ Interessiert' })).toBeVisible();
  await expect(row).toContainText('👥 2 interessiert');

  // The member's mark is stored: the owner's next opening counts it.
  await eventsView(ownerApp.page).getByRole('button', { name: 'Schließen' }).click();
  await openEvents(ownerApp, server.name);
  await expect(eventRow(ownerApp.page, 'Spieleabend')).toContainText('👥 2 interessiert');
  // The owner's own mark is remembered too: reopened, a click takes it back instead of counting it again.
  const reopened = eventRow(ownerApp.page, 'Spieleabend');
  await expect(reopened.getByRole('button', { name: '✓ Interessiert' })).toHaveAttribute('aria-pressed', 'true');
  await reopened.getByRole('button', { name: '✓ Interessiert' }).click();
  await expect(reopened).toContainText('👥 1 interessiert');
  await reopened.getByRole('button', { name: 'Interessiert', exact: true }).click();
  await expect(reopened).toContainText('👥 2 interessiert');

  await eventRow(ownerApp.page, 'Spieleabend').getByRole('button', { name: 'Event löschen' }).click();
  await ownerApp.page.getByRole('dialog', { name: 'Event löschen' }).getByRole('button', { name: 'Löschen' }).click();
  await expect(eventRow(ownerApp.page, 'Spieleabend')).toHaveCount(0);
  await expect(row).toHaveCount(0);
  await expect(eventsView(memberApp.page)).toContainText('Keine Events geplant');
});
