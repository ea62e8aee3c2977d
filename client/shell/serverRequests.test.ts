import { afterEach, beforeEach, expect, it } from 'vitest';
import { recordRequests, type RecordedRequest } from '../core/testing/fakeBackend';
import * as serverRequests from './serverRequests';

// Ids and codes as odd as a path can meet: each must stay one segment of its own.
const odd = 'a/b ?c#ü';
const enc = 'a%2Fb%20%3Fc%23%C3%BC';

let requests: RecordedRequest[];
let restore: () => void;
beforeEach(() => ({ requests, restore } = recordRequests(() => ({ status: 200, data: {} }))));
afterEach(() => restore());

it.each([
  ['the channels of a server', () => serverRequests.serverChannels(odd), `GET /servers/${enc}/channels`],
  ['an invite preview', () => serverRequests.invitePreview(odd), `GET /servers/invite/${enc}`],
  ['a join by invite code', () => serverRequests.joinServer(odd), `POST /servers/join/${enc}`],
  ['a channel deletion', () => serverRequests.deleteChannel(odd, 'c 1'), `DELETE /servers/${enc}/channels/c%201`],
  ['a channel mute', () => serverRequests.muteChannel(odd, 'none', null), `POST /channels/${enc}/mute`],
  ['a server unmute', () => serverRequests.unmuteServer(odd), `DELETE /servers/${enc}/mute`],
])('%s encodes every id as one segment', async (_name, call, request) => {
  await call();
  expect(requests.map((entry) => `${entry.method} ${entry.url}`)).toEqual([request]);
});
