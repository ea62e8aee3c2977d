import { createHash, randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import type { GatewayClient } from './gatewayClient';
import { caughtUp, OpenClients } from './gatewayClient';
import {
  call,
  freePort,
  launchServer,
  newCommunity,
  register,
  startServer,
  type Account,
  type TestServer,
} from './testServer';

interface Attachment {
  url: string;
  filename: string;
  mimetype: string;
  size: number;
}
interface Channel {
  id: string;
  type: string;
}

const uploadLimit = 64 * 1024;
const storedUrl = /^\/uploads\/[0-9a-f]{64}\.[a-z0-9]+$/;
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);
const pdf = Buffer.from('%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n');
const boundary = '----kestrun-test-grenze';

let server: TestServer;
let owner: Account, member: Account;
let serverId: string;
const open = new OpenClients();

/** A multipart body written byte by byte, so file names can hold what no form would send. */
function multipartBody(filename: Buffer | string, type: string | null, content: Buffer): Buffer {
  const head = Buffer.concat([
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="`),
    Buffer.from(filename),
    Buffer.from(`"\r\n${type === null ? '' : `Content-Type: ${type}\r\n`}\r\n`),
  ]);
  return Buffer.concat([head, content, Buffer.from(`\r\n--${boundary}--\r\n`)]);
}

type Body = Buffer | string | ReadableStream<Uint8Array>;

async function post(body: Body, token?: string, contentType = `multipart/form-data; boundary=${boundary}`) {
  const headers: Record<string, string> = { 'Content-Type': contentType };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${server.origin}/api/upload/attachment`, {
    method: 'POST',
    headers,
    body: Buffer.isBuffer(body) ? Uint8Array.from(body) : body,
    duplex: 'half',
  } as RequestInit);
  return { status: response.status, body: (await response.json()) as Attachment & { error?: string } };
}

async function upload(filename: Buffer | string, type: string | null, content: Buffer): Promise<Attachment> {
  const answer = await post(multipartBody(filename, type, content), member.token);
  expect(answer.status).toBe(201);
  return answer.body;
}

function fetchStored(url: string, headers: Record<string, string> = {}) {
  return fetch(`${server.origin}/api${url}`, { headers });
}

function sha256(content: Buffer): string {
  return createHash('sha256').update(content).digest('hex');
}

function filesIn(folder: string): string[] {
  return existsSync(path.join(server.dataDir, folder)) ? readdirSync(path.join(server.dataDir, folder)) : [];
}

const signIn = (account: Account) => open.signIn(server, account.token);

async function textChannel(name: string, mediaOnly: boolean): Promise<Channel> {
  const answer = await call(
    server,
    'POST',
    `/servers/${serverId}/channels`,
    { name, type: 'text', category_id: null, media_only: mediaOnly },
    owner.token,
  );
  expect(answer.status).toBe(201);
  return answer.body as unknown as Channel;
}

async function follow(client: GatewayClient, channel: Channel): Promise<void> {
  client.send({ type: 'join_channel', channelId: channel.id });
  await client.next('message_history');
}

function send(client: GatewayClient, content: string, attachment: object | null) {
  client.send({ type: 'send_message', content, replyTo: null, attachment });
}

beforeAll(async () => {
  server = await startServer([`--max-upload-bytes=${uploadLimit}`]);
  [owner, member] = await Promise.all([register(server, 'Owner'), register(server, 'Member')]);
  serverId = (await newCommunity(server, owner, 'Upload-Test', [member])).serverId;
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

describe('uploading', () => {
  it('stores a file under its content hash and answers the attachment record', async () => {
    const first = await upload('Urlaub.png', 'image/png', png);
    expect(first).toEqual({
      url: `/uploads/${sha256(png)}.png`,
      filename: 'Urlaub.png',
      mimetype: 'image/png',
      size: png.length,
    });
    const again = await upload('nochmal.png', 'application/octet-stream', png);
    expect(again).toEqual({ ...first, filename: 'nochmal.png' });
    expect(filesIn('uploads').filter((name) => name.startsWith(sha256(png)))).toEqual([`${sha256(png)}.png`]);
    expect(filesIn('spool')).toEqual([]);
  });

  it('accepts what a browser form sends', async () => {
    const form = new FormData();
    form.append('file', new Blob([pdf], { type: 'application/pdf' }), 'Brief über Grüße.pdf');
    const response = await fetch(`${server.origin}/api/upload/attachment`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${member.token}` },
      body: form,
    });
    expect(response.status).toBe(201);
    expect(await response.json()).toMatchObject({
      url: `/uploads/${sha256(pdf)}.pdf`,
      filename: 'Brief über Grüße.pdf',
      mimetype: 'application/pdf',
    });
  });

  it('refuses without a valid sign-in', async () => {
    for (const token of [undefined, 'kein-gueltiges-token']) {
      const answer = await post(multipartBody('a.png', 'image/png', png), token);
      expect(answer.status).toBe(401);
      expect(answer.body.error).toBe('Nicht angemeldet. Bitte melde dich erneut an.');
    }
  });

  it('refuses a stranger on the request head, before any of the file arrives', async () => {
    // Sends the start of a file and then nothing more: only an answer given on the head can arrive.
    const stalled = new ReadableStream<Uint8Array>({
      start(controller) {
        controller.enqueue(multipartBody('a.png', 'image/png', png).subarray(0, 40));
      },
    });
    const answer = await post(stalled);
    expect(answer.status).toBe(401);
    expect(answer.body.error).toBe('Nicht angemeldet. Bitte melde dich erneut an.');
    expect(filesIn('spool')).toEqual([]);
  });

  it('refuses empty files and broken bodies with a clear error', async () => {
    const cases: Array<{ body: Buffer | string; contentType?: string; error: string }> = [
      { body: multipartBody('leer.txt', 'text/plain', Buffer.alloc(0)), error: 'Die Datei ist leer.' },
      {
        body: JSON.stringify({ file: 'x' }),
        contentType: 'application/json',
        error: 'Bitte sende die Datei als multipart/form-data.',
      },
      {
        body: multipartBody('a.txt', 'text/plain', Buffer.from('abc')).subarray(0, 90),
        error: 'Der Upload ist kein gültiges multipart/form-data.',
      },
      {
        body: `--${boundary}\r\nContent-Disposition: form-data; name="text"\r\n\r\nhallo\r\n--${boundary}--\r\n`,
        error: 'Das Feld "file" fehlt.',
      },
    ];
    for (const c of cases) {
      const answer = await post(c.body, member.token, c.contentType);
      expect(answer.status).toBe(400);
      expect(answer.body.error).toBe(c.error);
    }
    expect(filesIn('spool')).toEqual([]);
  });

  it('refuses files above the limit while they arrive and keeps nothing of them', async () => {
    const before = filesIn('uploads');
    const tooLarge = multipartBody('gross.bin', 'application/octet-stream', randomBytes(uploadLimit + 1));
    const bodies: Array<[string, () => Body]> = [
      ['declared length', () => tooLarge],
      [
        'chunked, without a declared length',
        () =>
          new ReadableStream<Uint8Array>({
            start(controller) {
              for (let at = 0; at < tooLarge.length; at += 8192) controller.enqueue(tooLarge.subarray(at, at + 8192));
              controller.close();
            },
          }),
      ],
    ];
    for (const [name, body] of bodies) {
      const answer = await post(body(), member.token);
      expect(answer.status, name).toBe(413);
      expect(answer.body.error, name).toBe('Die Datei ist zu groß (höchstens 64 KiB).');
      expect(filesIn('spool'), name).toEqual([]);
    }
    expect(filesIn('uploads')).toEqual(before);
    // A file just below the limit still goes through.
    const fits = await upload('passt.bin', null, randomBytes(uploadLimit - 200));
    expect(fits.size).toBe(uploadLimit - 200);
  });

  it('holds the limit to the file itself: its framing does not count, one byte more is refused', async () => {
    const exactly = randomBytes(uploadLimit);
    const fits = await upload('genau.bin', null, exactly);
    expect(fits.size).toBe(uploadLimit);
    expect(Buffer.from(await (await fetchStored(fits.url)).arrayBuffer()).equals(exactly)).toBe(true);

    const before = filesIn('uploads');
    // Also when other fields come first, and with a body far beyond the framing the transport allows.
    const cases: Array<[string, Buffer]> = [
      ['one byte more', multipartBody('mehr.bin', null, randomBytes(uploadLimit + 1))],
      [
        'one byte more after another field',
        Buffer.concat([
          Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="text"\r\n\r\nhallo\r\n`),
          multipartBody('mehr.bin', null, randomBytes(uploadLimit + 1)),
        ]),
      ],
      ['twice the limit', multipartBody('doppelt.bin', null, randomBytes(2 * uploadLimit))],
    ];
    for (const [name, body] of cases) {
      const answer = await post(body, member.token);
      expect(answer.status, name).toBe(413);
      expect(answer.body.error, name).toBe('Die Datei ist zu groß (höchstens 64 KiB).');
    }
    expect(filesIn('uploads')).toEqual(before);
    expect(filesIn('spool')).toEqual([]);
  });

  it('stores odd file names safely and shows them cleaned', async () => {
    const cases: Array<[Buffer | string, string]> = [
      ['../../etc/passwd', 'passwd'],
      ['..\\..\\boot.ini', 'boot.ini'],
      [Buffer.from('bild\0.png', 'latin1'), 'bild.png'],
      ['x'.repeat(1000), 'x'.repeat(255)],
      [Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x2e, 0x74, 0x78, 0x74]), 'caf\uFFFD.txt'],
      ['', 'datei'],
    ];
    for (const [filename, shown] of cases) {
      const stored = await upload(filename, 'text/plain', Buffer.from(`Inhalt für ${shown}`));
      expect(stored.filename).toBe(shown);
      expect(stored.url).toMatch(storedUrl);
    }
    // Nothing in the data folder bears a client's name: only the database, the folders and stored names.
    const known = /^(kestrun\.db.*|uploads|spool|outbox|uploads\/[0-9a-f]{64}\.[a-z0-9]+)$/;
    const dataFiles = readdirSync(server.dataDir, { recursive: true }).map(String);
    expect(dataFiles.filter((name) => !known.test(name))).toEqual([]);
  });
});

describe('serving', () => {
  it('serves stored files without sign-in and with safe headers', async () => {
    const html = Buffer.from('<html><script>alert(document.cookie)</script></html>');
    const cases: Array<[string, string | null, Buffer, string, string]> = [
      ['bild.png', 'image/png', png, 'image/png', 'inline'],
      ['brief.pdf', null, pdf, 'application/pdf', 'attachment'],
      ['notiz.txt', 'text/plain', Buffer.from('nur eine Notiz'), 'text/plain; charset=utf-8', 'attachment'],
      ['seite.html', 'text/html', html, 'application/octet-stream', 'attachment'],
      ['bild.svg', 'image/svg+xml', Buffer.from('<svg onload="alert(1)"/>'), 'application/octet-stream', 'attachment'],
    ];
    for (const [filename, claimed, content, servedType, disposition] of cases) {
      const stored = await upload(filename, claimed, content);
      const response = await fetchStored(stored.url);
      expect(response.status, filename).toBe(200);
      expect(response.headers.get('content-type'), filename).toBe(servedType);
      expect(response.headers.get('content-disposition'), filename).toBe(disposition);
      expect(response.headers.get('x-content-type-options')).toBe('nosniff');
      expect(response.headers.get('cache-control')).toBe('public, max-age=31536000, immutable');
      expect(Buffer.from(await response.arrayBuffer()).equals(content), filename).toBe(true);
    }
  });

  it('never serves text that claims to be a picture as a picture', async () => {
    const text = Buffer.from('Ich bin kein Bild.');
    const stored = await upload('bild.png', 'image/png', text);
    expect(stored.mimetype).toBe('application/octet-stream');
    expect(stored.url).toBe(`/uploads/${sha256(text)}.bin`);
    const response = await fetchStored(stored.url);
    expect(response.headers.get('content-type')).toBe('application/octet-stream');
    expect(response.headers.get('content-disposition')).toBe('attachment');
  });

  it('answers byte ranges so videos can seek', async () => {
    const video = Buffer.concat([Buffer.from([0, 0, 0, 0x18]), Buffer.from('ftypisom'), randomBytes(20_000)]);
    const stored = await upload('clip.mp4', 'video/mp4', video);
    expect(stored.mimetype).toBe('video/mp4');
    const size = video.length;
    const cases: Array<[string, number, string | null, Buffer | null]> = [
      ['bytes=100-199', 206, `bytes 100-199/${size}`, video.subarray(100, 200)],
      ['bytes=-10', 206, `bytes ${size - 10}-${size - 1}/${size}`, video.subarray(size - 10)],
      ['bytes=20000-', 206, `bytes 20000-${size - 1}/${size}`, video.subarray(20000)],
      [`bytes=${size}-`, 416, `bytes */${size}`, null],
      ['bytes=0-1,5-6', 200, null, video],
    ];
    for (const [range, status, contentRange, content] of cases) {
      const response = await fetchStored(stored.url, { Range: range });
      expect(response.status, range).toBe(status);
      expect(response.headers.get('content-range'), range).toBe(contentRange);
      if (content) {
        expect(response.headers.get('accept-ranges')).toBe('bytes');
        expect(response.headers.get('content-type')).toBe('video/mp4');
        expect(Buffer.from(await response.arrayBuffer()).equals(content), range).toBe(true);
      } else {
        await response.body?.cancel();
      }
    }
  });

  it('knows only stored names', async () => {
    const stored = await upload('x.png', 'image/png', png);
    const hash = sha256(png);
    for (const name of [
      `${hash}.html`,
      `${hash}.PNG`,
      `${hash.toUpperCase()}.png`,
      `${'0'.repeat(64)}.png`,
      'abc.png',
      '%2e%2e%2fkestrun.db',
      '..%2Fkestrun.db',
      'kestrun.db',
    ]) {
      const response = await fetchStored(`/uploads/${name}`);
      expect(response.status, name).toBe(404);
      expect(await response.json()).toHaveProperty('error');
    }
    expect((await fetchStored(stored.url)).status).toBe(200);
  });
});

describe('attachments in messages', () => {
  it('accepts stored files only', async () => {
    const stored = await upload('bild.png', 'image/png', png);
    const channel = await textChannel('anhaenge', false);
    const client = await signIn(member);
    await follow(client, channel);
    const outside = [
      'https://fremd.example/x.png',
      '/uploads/3f2a.png',
      `/uploads/${'0'.repeat(64)}.png`,
      `/uploads/${sha256(png)}.gif`,
      '/api/healthz',
    ];
    for (const url of outside) {
      send(client, ' ', { ...stored, url, isSpoiler: false });
      expect(await client.next('message_error'), url).toMatchObject({
        channelId: channel.id,
        error: 'Dieser Anhang kann nicht gesendet werden.',
      });
    }
    await caughtUp(client);
    expect(client.received('new_message')).toEqual([]);

    send(client, ' ', { ...stored, isSpoiler: true });
    const sent = (await client.next('new_message')).message as { attachments: object[] };
    expect(sent.attachments).toEqual([{ ...stored, is_spoiler: true }]);
  });

  it('lets only pictures, videos and GIFs into a media-only channel', async () => {
    const picture = await upload('bild.png', 'image/png', png);
    const document = await upload('brief.pdf', 'application/pdf', pdf);
    const channel = await textChannel('nur-medien', true);
    const client = await signIn(member);
    await follow(client, channel);
    const refused: Array<[string, object | null]> = [
      ['nur Text', null],
      [' ', { ...document, isSpoiler: false }],
      [' ', { ...document, mimetype: 'image/png', isSpoiler: false }],
    ];
    for (const [content, attachment] of refused) {
      send(client, content, attachment);
      expect(await client.next('message_error')).toMatchObject({
        channelId: channel.id,
        error: 'In diesem Kanal müssen Nachrichten ein Bild, ein Video oder ein GIF enthalten.',
      });
    }
    client.send({ type: 'create_poll', question: 'Welches Bild?', options: ['eins', 'zwei'] });
    expect((await client.next('message_error')).error).toBe(
      'In diesem Kanal müssen Nachrichten ein Bild, ein Video oder ein GIF enthalten.',
    );
    await caughtUp(client);
    expect(client.received('new_message')).toEqual([]);

    send(client, 'schön', { ...picture, isSpoiler: false });
    expect(((await client.next('new_message')).message as { content: string }).content).toBe('schön');
    const gif = 'https://media.tenor.com/abc123/tenor.gif';
    send(client, gif, null);
    expect(((await client.next('new_message')).message as { content: string }).content).toBe(gif);
  });
});

describe('unfinished uploads of a killed run', () => {
  /** Starts a server on a data folder whose spool holds files of the given ages, and lists what is left. */
  async function leftAfterStart(shared: boolean, ages: Record<string, number>): Promise<string[]> {
    const dataDir = mkdtempSync(path.join(tmpdir(), 'kestrun-leftovers-'));
    const spool = shared ? path.join(dataDir, 'geteilt', '.spool') : path.join(dataDir, 'spool');
    mkdirSync(spool, { recursive: true });
    for (const [name, hoursAgo] of Object.entries(ages)) {
      const file = path.join(spool, name);
      writeFileSync(file, 'halb empfangen');
      const when = new Date(Date.now() - hoursAgo * 3600_000);
      utimesSync(file, when, when);
    }
    const started = await launchServer(
      await freePort(),
      dataDir,
      shared ? [`--upload-dir=${path.join(dataDir, 'geteilt')}`] : [],
    );
    try {
      return readdirSync(spool).sort();
    } finally {
      started.process.kill('SIGTERM');
      await started.exited;
      rmSync(dataDir, { recursive: true, force: true });
    }
  }

  it("are removed at start from the server's own spool folder, however fresh", async () => {
    expect(await leftAfterStart(false, { 'a.part': 0, 'b.part': 30 })).toEqual([]);
  });

  it('are removed from a shared spool folder only once a day old, as other nodes may still be receiving', async () => {
    expect(await leftAfterStart(true, { 'frisch.part': 0, 'alt.part': 30 })).toEqual(['frisch.part']);
  });
});
