import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { call, register, startServer, type TestServer } from './testServer';

// A web site on loopback that the tests let kestrun-server preview. It records every request it gets, so a
// refusal can be shown to have happened before any connection.
const page = (head: string) => `<!doctype html><html><head>${head}</head><body><p>Inhalt</p></body></html>`;
const megabyte = 1024 * 1024;

let site: Server;
let sitePort = 0;
const requests: IncomingMessage[] = [];

function answer(request: IncomingMessage, response: ServerResponse) {
  requests.push(request);
  response.on('error', () => undefined); // the reader may hang up early on purpose
  const url = new URL(request.url ?? '/', 'http://127.0.0.1');
  const html = (body: string) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(body);
  };
  const redirect = (location: string) => {
    response.writeHead(302, { Location: location });
    response.end();
  };
  const chain = url.pathname.match(/^\/kette\/(\d+)$/);
  if (chain) {
    const left = Number(chain[1]);
    return left === 0 ? html(page('<title>Ende der Kette</title>')) : redirect(`/kette/${left - 1}`);
  }
  switch (url.pathname) {
    case '/artikel/1':
      return html(
        page(`<title>Seitentitel</title>
          <meta name="description" content="Einfache Beschreibung">
          <meta property="og:title" content="Ein  Artikel &amp; mehr">
          <meta property="og:description" content="Worum es geht">
          <meta property="og:image" content="../bilder/titel.png">
          <meta property="og:site_name" content="Testseite">`),
      );
    case '/schlicht':
      return html(page('<title>Nur ein Titel</title>'));
    case '/ohne-titel':
      return html(page('<meta name="description" content="Keine Überschrift">'));
    case '/bild.png':
      response.writeHead(200, { 'Content-Type': 'image/png' });
      return response.end(Buffer.alloc(2048));
    case '/fehlt':
      response.writeHead(404, { 'Content-Type': 'text/html' });
      return response.end(page('<title>Nicht gefunden</title>'));
    case '/nach-intern':
      return redirect('http://10.0.0.1/');
    case '/nach-metadaten':
      return redirect('http://169.254.169.254/latest/meta-data/');
    case '/gross-titel-vorn':
      return html(page('<title>Vorn</title>') + ' '.repeat(2 * megabyte));
    case '/gross-titel-hinten':
      return html(`<html><head><!--${' '.repeat(megabyte + 1000)}--><title>Hinten</title></head></html>`);
    case '/langsam':
      setTimeout(() => html(page('<title>Zu spät</title>')), 3000);
      return;
    default:
      response.writeHead(404);
      response.end();
  }
}

let strict: TestServer;
let admitting: TestServer;
let strictToken = '';
let admittingToken = '';

beforeAll(async () => {
  site = createServer(answer);
  await new Promise<void>((resolve) => site.listen(0, '127.0.0.1', resolve));
  sitePort = (site.address() as AddressInfo).port;
  [strict, admitting] = await Promise.all([
    startServer(),
    startServer(['--link-preview-allow=127.0.0.0/8', '--link-preview-timeout-ms=1000']),
  ]);
  strictToken = (await register(strict, 'Vorschau')).token;
  admittingToken = (await register(admitting, 'Vorschau')).token;
});
afterAll(async () => {
  await Promise.all([strict?.stop(), admitting?.stop()]);
  site?.closeAllConnections();
  await new Promise((resolve) => site?.close(resolve));
});
beforeEach(() => {
  requests.length = 0;
});

const preview = (server: TestServer, url: string, token: string) =>
  call(server, 'GET', `/link-preview?url=${encodeURIComponent(url)}`, undefined, token);

describe('link previews on a server with default settings', () => {
  const refused = 'Diese Adresse ist für Vorschauen nicht erlaubt.';
  const unusable = 'Diese Adresse kann keine Vorschau haben.';
  it.each([
    ['the loopback address', () => `http://127.0.0.1:${sitePort}/artikel/1`, 403, refused],
    ['a private address', () => 'http://10.0.0.1/', 403, refused],
    ['the cloud metadata address', () => 'http://169.254.169.254/latest/meta-data/', 403, refused],
    ['IPv6 loopback', () => `http://[::1]:${sitePort}/artikel/1`, 403, refused],
    ['IPv4-mapped IPv6 loopback', () => `http://[::ffff:127.0.0.1]:${sitePort}/artikel/1`, 403, refused],
    ['a host name resolving to loopback', () => `http://localhost:${sitePort}/artikel/1`, 403, refused],
    ['loopback as 127.1', () => `http://127.1:${sitePort}/artikel/1`, 403, refused],
    ['loopback as one number', () => `http://2130706433:${sitePort}/artikel/1`, 403, refused],
    ['loopback in hexadecimal', () => `http://0x7f.1:${sitePort}/artikel/1`, 403, refused],
    ['loopback in octal', () => `http://0177.0.0.1:${sitePort}/artikel/1`, 403, refused],
    ['a file', () => 'file:///etc/passwd', 400, unusable],
    ['FTP', () => `ftp://127.0.0.1:${sitePort}/`, 400, unusable],
    ['no address at all', () => 'kein Link', 400, unusable],
    [
      'credentials in the address',
      () => `http://ich:geheim@127.0.0.1:${sitePort}/`,
      400,
      'Adressen mit Zugangsdaten können keine Vorschau haben.',
    ],
  ])('refuses %s without connecting', async (_case, url, status, error) => {
    const answered = await preview(strict, url(), strictToken);
    expect(answered.status).toBe(status);
    expect(answered.body).toEqual({ error });
    expect(requests).toHaveLength(0);
  });

  it('needs a signed-in user and an address', async () => {
    const anonymous = await call(strict, 'GET', `/link-preview?url=${encodeURIComponent('https://example.org/')}`);
    expect(anonymous.status).toBe(401);
    const missing = await call(strict, 'GET', '/link-preview', undefined, strictToken);
    expect(missing.status).toBe(400);
    expect(missing.body).toEqual({ error: 'Die Adresse für die Vorschau fehlt.' });
  });
});

describe('link previews of pages in an admitted range', () => {
  const site = (path: string) => `http://127.0.0.1:${sitePort}${path}`;

  it('answers the Open Graph fields with an absolute image, as our own user agent', async () => {
    const answered = await preview(admitting, site('/artikel/1#kommentare'), admittingToken);
    expect(answered.status).toBe(200);
    expect(answered.body).toEqual({
      title: 'Ein Artikel & mehr',
      description: 'Worum es geht',
      image: site('/bilder/titel.png'),
      siteName: 'Testseite',
    });
    expect(requests.map((request) => [request.url, request.headers['user-agent']])).toEqual([
      ['/artikel/1', 'KestrunLinkPreview/1.0'],
    ]);
  });

  it('falls back to the title and the host, and remembers the answer', async () => {
    const first = await preview(admitting, site('/schlicht'), admittingToken);
    expect(first.body).toEqual({ title: 'Nur ein Titel', siteName: '127.0.0.1' });
    const again = await preview(admitting, site('/schlicht'), admittingToken);
    expect(again.body).toEqual(first.body);
    expect(requests).toHaveLength(1);
  });

  it.each([
    ['a page without a title', '/ohne-titel', { description: 'Keine Überschrift', siteName: '127.0.0.1' }],
    ['a picture', '/bild.png', { siteName: '127.0.0.1' }],
  ])('answers %s without a title', async (_case, path, body) => {
    const answered = await preview(admitting, site(path), admittingToken);
    expect(answered.status).toBe(200);
    expect(answered.body).toEqual(body);
  });

  it('follows up to three redirects and refuses a fourth', async () => {
    const three = await preview(admitting, site('/kette/3'), admittingToken);
    expect(three.body).toEqual({ title: 'Ende der Kette', siteName: '127.0.0.1' });
    const four = await preview(admitting, site('/kette/4'), admittingToken);
    expect(four.status).toBe(502);
    expect(four.body).toEqual({ error: 'Die Seite leitet zu oft weiter.' });
    expect(requests.filter((request) => request.url === '/kette/0')).toHaveLength(1);
  });

  it.each(['/nach-intern', '/nach-metadaten'])('refuses a redirect %s to a refused address', async (path) => {
    const answered = await preview(admitting, site(path), admittingToken);
    expect(answered.status).toBe(403);
    expect(answered.body).toEqual({ error: 'Diese Adresse ist für Vorschauen nicht erlaubt.' });
  });

  it('reads no more than the first megabyte of a page', async () => {
    const early = await preview(admitting, site('/gross-titel-vorn'), admittingToken);
    expect(early.body).toEqual({ title: 'Vorn', siteName: '127.0.0.1' });
    const late = await preview(admitting, site('/gross-titel-hinten'), admittingToken);
    expect(late.status).toBe(200);
    expect(late.body).toEqual({ siteName: '127.0.0.1' });
  });

  it('gives up on a page that answers too slowly', async () => {
    const answered = await preview(admitting, site('/langsam'), admittingToken);
    expect(answered.status).toBe(502);
    expect(answered.body).toEqual({ error: 'Die Seite hat nicht rechtzeitig geantwortet.' });
  });

  it('reports a page that cannot be loaded', async () => {
    const answered = await preview(admitting, site('/fehlt'), admittingToken);
    expect(answered.status).toBe(502);
    expect(answered.body).toEqual({ error: 'Die Seite konnte nicht geladen werden.' });
  });

  it('still refuses ranges that were not admitted', async () => {
    const answered = await preview(admitting, `http://[::1]:${sitePort}/artikel/1`, admittingToken);
    expect(answered.status).toBe(403);
    expect(requests).toHaveLength(0);
  });
});
