import { afterEach, beforeEach, expect, it } from 'vitest';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import * as channelRequests from './channelRequests';

// Ids as odd as a path can meet: each must stay one segment of its own.
const odd = 'a/b ?c#ü';
const enc = 'a%2Fb%20%3Fc%23%C3%BC';

let requests: RecordedRequest[];
let restore: () => void;
let answer: FakeAnswer = { status: 200, data: {} };
beforeEach(() => ({ requests, restore } = recordRequests(() => answer)));
afterEach(() => {
  restore();
  answer = { status: 200, data: {} };
});

const changes: channelRequests.ChannelChanges = {
  name: 'neu',
  topic: 'Thema',
  slowmode_seconds: 30,
  is_nsfw: true,
  is_announcement: false,
  media_only: true,
  user_limit: 0,
};

it.each([
  [
    'a new channel',
    () =>
      channelRequests.createChannel(odd, {
        name: 'Allgemein',
        type: 'text',
        category_id: null,
        is_announcement: false,
        media_only: false,
      }),
    `POST /servers/${enc}/channels`,
    { name: 'Allgemein', type: 'text', category_id: null, is_announcement: false, media_only: false },
  ],
  [
    'a new category',
    () => channelRequests.createCategory(odd, ' Spiele '),
    `POST /servers/${enc}/categories`,
    { name: ' Spiele ' },
  ],
  [
    'a channel change, with all seven fields',
    () => channelRequests.updateChannel(odd, 'c/1', changes),
    `PATCH /servers/${enc}/channels/c%2F1`,
    changes,
  ],
  ['the channel list', () => channelRequests.listServerChannels(odd), `GET /servers/${enc}/channels`, undefined],
  ['the overwrites', () => channelRequests.channelOverwrites(odd), `GET /channels/${enc}/permissions`, undefined],
  [
    'one role overwrite, with nothing but its two halves',
    () => channelRequests.saveOverwrite(odd, 'r 1', { role_id: 'x', allow: 1, deny: 2 } as never),
    `PUT /channels/${enc}/permissions/r%201`,
    { allow: 1, deny: 2 },
  ],
])('%s goes to its path with its body', async (_name, call, request, body) => {
  await call();
  expect(requests.map((entry) => `${entry.method} ${entry.url}`)).toEqual([request]);
  expect(requests[0]?.json).toEqual(body);
});

const channel = { id: 'c-1', server_id: 's-1', name: 'a', type: 'text', position: 0 };
const category = { id: 'k-1', name: 'K', position: 0 };

it.each([
  [
    'the object answer',
    { channels: [channel], categories: [category] },
    { channels: [channel], categories: [category] },
  ],
  ['a bare array as the channel list', [channel], { channels: [channel], categories: [] }],
  ['an answer without lists as empty lists', {}, { channels: [], categories: [] }],
])('the channel list takes %s', async (_name, data, expected) => {
  answer = { status: 200, data };
  await expect(channelRequests.listServerChannels('s-1')).resolves.toEqual(expected);
});

it('answers the new channel and category as the backend returned them', async () => {
  answer = { status: 201, data: channel };
  await expect(
    channelRequests.createChannel('s-1', {
      name: 'a',
      type: 'text',
      category_id: null,
      is_announcement: false,
      media_only: false,
    }),
  ).resolves.toEqual(channel);
  answer = { status: 201, data: category };
  await expect(channelRequests.createCategory('s-1', 'K')).resolves.toEqual(category);
});

it('rejects with the backend refusal', async () => {
  answer = { status: 403, data: { error: 'Keine Berechtigung' } };
  await expect(channelRequests.saveOverwrite('c-1', 'r-1', { allow: 0, deny: 0 })).rejects.toMatchObject({
    response: { status: 403, data: { error: 'Keine Berechtigung' } },
  });
});
