import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { expect, test, type Page } from '@playwright/test';
import { openAppAs, sharedServer } from './support/community';

// The GIF picker against a stand-in of the GIF service on loopback. The suite's client is built with
// VITE_GIF_API_URL=http://gif-service.invalid and a key; the page's requests to that address are handed
// to the stand-in, which also serves the one GIF's picture.

const GIF_SERVICE_ADDRESS = 'http://gif-service.invalid';

// A 1 × 1 GIF.
const GIF = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');

interface StandIn {
  origin: string;
  /** Path and query of every request the stand-in answered. */
  seen: string[];
  close: () => Promise<void>;
}

async function startGifService(): Promise<StandIn> {
  const seen: string[] = [];
  let origin = '';
  const server: Server = createServer((request: IncomingMessage, response: ServerResponse) => {
    const url = new URL(request.url ?? '/', origin);
    seen.push(`${url.pathname}${url.search}`);
    if (url.pathname === '/media/katze.gif') {
      response.writeHead(200, { 'Content-Type': 'image/gif', 'Access-Control-Allow-Origin': '*' });
      response.end(GIF);
      return;
    }
    if (url.pathname === '/v1/trending' || url.pathname === '/v1/search') {
      const results =
        url.pathname === '/v1/trending' || url.searchParams.get('q') === 'katze'
          ? [
              {
                id: 'g1',
                content_description: 'Tanzende Katze',
                media: [{ tinygif: { url: `${origin}/media/katze.gif` } }],
              },
            ]
          : [];
      response.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
      response.end(JSON.stringify({ results }));
      return;
    }
    response.writeHead(404).end();
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return { origin, seen, close: () => new Promise((resolve) => server.close(() => resolve())) };
}

/** Hands the page's requests to the GIF service's build address over to the stand-in. */
async function routeGifService(page: Page, standIn: StandIn) {
  await page.route(`${GIF_SERVICE_ADDRESS}/**`, async (route) => {
    const asked = new URL(route.request().url());
    const answer = await route.fetch({ url: `${standIn.origin}${asked.pathname}${asked.search}` });
    await route.fulfill({ response: answer });
  });
}

let standIn: StandIn;
test.beforeAll(async () => {
  standIn = await startGifService();
});
test.afterAll(async () => {
  await standIn.close();
});

test('a GIF found in the picker is sent as a message and shown in the channel', async ({ browser, request }) => {
  const shared = await sharedServer(request, 'GIFs');
  const { page } = await openAppAs(browser, shared.owner);
  await routeGifService(page, standIn);
  await page.getByRole('button', { name: shared.server.name, exact: true }).click();
  await page.locator('.panel-item', { hasText: shared.talk.name }).click();
  await expect(page.locator('.chat-header-name')).toHaveText(shared.talk.name);

  const gifButton = page.getByRole('button', { name: 'GIF', exact: true });
  await expect(
    gifButton,
    `the client must be built with VITE_GIF_API_URL=${GIF_SERVICE_ADDRESS} and VITE_GIF_API_KEY set`,
  ).toHaveAttribute('title', 'GIF');
  await gifButton.click();

  const picker = page.getByRole('dialog', { name: 'GIFs' });
  await expect(picker.getByRole('button', { name: 'Tanzende Katze' })).toBeVisible();
  // A build that names no attribution line of its own shows the service's.
  await expect(picker.locator('.gif-picker-footer')).toHaveText('Powered by Tenor');
  await picker.getByPlaceholder('GIF suchen...').fill('hund');
  await expect(picker.getByText('Keine GIFs gefunden')).toBeVisible();
  await picker.getByPlaceholder('GIF suchen...').fill('katze');
  await picker.getByRole('button', { name: 'Tanzende Katze' }).click();
  await expect(picker).toBeHidden();

  const gifAddress = `${standIn.origin}/media/katze.gif`;
  const sent = page.locator(`.chat-message img[src="${gifAddress}"]`);
  await expect(sent).toBeVisible();
  await expect.poll(() => sent.evaluate((image: HTMLImageElement) => image.naturalWidth)).toBe(1);

  const searches = standIn.seen.filter((seen) => seen.startsWith('/v1/'));
  expect(searches[0]).toMatch(/^\/v1\/trending\?key=[^&]+&limit=24$/);
  expect(searches).toContainEqual(expect.stringMatching(/^\/v1\/search\?q=katze&key=[^&]+&limit=24$/));
});
