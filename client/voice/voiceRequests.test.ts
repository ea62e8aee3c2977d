import { afterEach, expect, it } from 'vitest';
import { recordRequests, type FakeAnswer } from '../core/testing/fakeBackend';
import { requestVoiceToken } from './voiceRequests';

let restore = () => undefined as void;
afterEach(() => restore());

function answering(answer: FakeAnswer) {
  const recorded = recordRequests(() => answer);
  restore = recorded.restore;
  return recorded.requests;
}

it('asks for the channel’s token with the channel id, the id encoded in the body only', async () => {
  const requests = answering({ status: 200, data: { token: 'jwt' } });
  await expect(requestVoiceToken('v/1')).resolves.toEqual({ token: 'jwt' });
  expect(requests.map(({ method, url, json }) => ({ method, url, json }))).toEqual([
    { method: 'POST', url: '/voice/token', json: { channelId: 'v/1' } },
  ]);
});

it.each([
  [
    'a named voice server is handed on',
    { token: 'jwt', url: ' wss://voice.example.org ' },
    { token: 'jwt', url: 'wss://voice.example.org' },
  ],
  ['an empty one is not', { token: 'jwt', url: '' }, { token: 'jwt' }],
])('%s', async (_name, data, expected) => {
  answering({ status: 200, data });
  await expect(requestVoiceToken('v-1')).resolves.toEqual(expected);
});

it.each([
  ['a refusal', { status: 403, data: { error: 'Kein Zugriff' } }],
  ['an answer without a token', { status: 200, data: {} }],
] as const)('rejects on %s', async (_name, answer) => {
  answering(answer);
  await expect(requestVoiceToken('v-1')).rejects.toThrow();
});
