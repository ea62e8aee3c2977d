import { randomBytes } from 'node:crypto';
import { utimesSync } from 'node:fs';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { OpenClients } from './gatewayClient';
import { newCommunity, register, startServer, type Account, type TestServer } from './testServer';
import { until } from './waits';

interface Stored {
  url: string;
  filename: string;
  mimetype: string;
  size: number;
}

const boundary = '----kestrun-sweep-grenze';
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);

let server: TestServer;
let writer: Account, reader: Account;
let channelId: string;
const open = new OpenClients();

async function upload(route: string, filename: string, content: Buffer): Promise<Record<string, unknown>> {
  const body = Buffer.concat([
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${filename}"\r\n\r\n`),
    content,
    Buffer.from(`\r\n--${boundary}--\r\n`),
  ]);
  const response = await fetch(`${server.origin}/api/upload/${route}`, {
    method: 'POST',
    headers: { 'Content-Type': `multipart/form-data; boundary=${boundary}`, Authorization: `Bearer ${writer.token}` },
    body: Uint8Array.from(body),
  });
  expect(response.status, route).toBeLessThan(300);
  return (await response.json()) as Record<string, unknown>;
}

const attachment = async (filename: string) =>
  (await upload('attachment', filename, randomBytes(2048))) as unknown as Stored;

async function served(url: string): Promise<number> {
  return (await fetch(`${server.origin}/api${url}`)).status;
}

/** Makes a stored file look as if it arrived two hours ago, older than the server's grace time. */
function age(url: string) {
  const twoHoursAgo = new Date(Date.now() - 2 * 3600 * 1000);
  utimesSync(path.join(server.dataDir, 'uploads', url.slice('/uploads/'.length)), twoHoursAgo, twoHoursAgo);
}

async function goneWithin(url: string, timeoutMs = 10_000) {
  await until(async () => (await served(url)) === 404, `${url} is no longer served`, { timeoutMs, everyMs: 100 });
}

beforeAll(async () => {
  // The default grace time of an hour: the files the test ages are past it, a fresh upload is not.
  server = await startServer(['--upload-sweep-interval-ms=200']);
  [writer, reader] = await Promise.all([register(server, 'Sender'), register(server, 'Leser')]);
  channelId = (await newCommunity(server, writer, 'Aufraeumen', [reader])).textChannelId;
});

afterEach(() => open.closeAll());

afterAll(async () => {
  await server.stop();
});

describe('uploads nothing refers to', () => {
  it('go once their last reference is gone, and only then', async () => {
    const client = await open.signIn(server, writer.token);
    const inDeletedDm = await attachment('weg.bin');
    const inTwoPlaces = await attachment('doppelt.bin');
    const inChannel = await attachment('bleibt.bin');
    const avatar = (await upload('avatar', 'ich.png', png)).avatar as string;

    client.send({ type: 'join_dm', targetUserId: reader.user.id });
    await client.next('dm_history');
    const sendDm = async (file: Stored) => {
      client.send({ type: 'send_dm', content: 'privat', replyTo: null, attachment: file });
      return ((await client.next('new_dm')).message as { id: string }).id;
    };
    const deletedDm = await sendDm(inDeletedDm);
    const deletedSecondDm = await sendDm(inTwoPlaces);

    client.send({ type: 'join_channel', channelId });
    await client.next('message_history');
    const post = async (file: Stored) => {
      client.send({ type: 'send_message', content: 'schau', replyTo: null, attachment: { ...file, isSpoiler: false } });
      return ((await client.next('new_message')).message as { id: string }).id;
    };
    await post(inChannel);
    const sharedPost = await post(inTwoPlaces);

    for (const id of [deletedDm, deletedSecondDm]) {
      client.send({ type: 'delete_message', messageId: id });
      await client.next('message_deleted', (frame) => frame.messageId === id);
    }
    const fresh = await attachment('frisch.bin');
    for (const url of [inTwoPlaces.url, inChannel.url, avatar, inDeletedDm.url]) age(url);

    await goneWithin(inDeletedDm.url);
    // The same sweep saw the others: still referred to, or within the grace time.
    expect(await served(inTwoPlaces.url), 'same bytes in a channel message').toBe(200);
    expect(await served(inChannel.url), 'channel attachment').toBe(200);
    expect(await served(avatar), 'avatar').toBe(200);
    expect(await served(fresh.url), 'fresh upload').toBe(200);

    // The last row naming those bytes goes: now they go too.
    client.send({ type: 'delete_message', messageId: sharedPost });
    await client.next('message_deleted', (frame) => frame.messageId === sharedPost);
    await goneWithin(inTwoPlaces.url);
    expect(await served(inChannel.url)).toBe(200);
  });
});
