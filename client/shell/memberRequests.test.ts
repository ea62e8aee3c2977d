import { afterEach, beforeEach, expect, it } from 'vitest';
import { recordRequests, type RecordedRequest } from '../core/testing/fakeBackend';
import * as memberRequests from './memberRequests';

// Ids as odd as a path can meet: each must stay one segment of its own.
const odd = 'a/b ?c#ü';
const enc = 'a%2Fb%20%3Fc%23%C3%BC';

let requests: RecordedRequest[];
let restore: () => void;
beforeEach(() => ({ requests, restore } = recordRequests(() => ({ status: 200, data: {} }))));
afterEach(() => restore());

it.each([
  [
    'giving a role',
    () => memberRequests.giveRole(odd, 'u 1', 'r/1'),
    `POST /servers/${enc}/members/u%201/roles/r%2F1`,
    undefined,
  ],
  [
    'taking a role',
    () => memberRequests.takeRole(odd, 'u 1', 'r/1'),
    `DELETE /servers/${enc}/members/u%201/roles/r%2F1`,
    undefined,
  ],
  ['a kick', () => memberRequests.kickMember(odd, 'u 1'), `DELETE /servers/${enc}/members/u%201`, undefined],
  ['a ban, without a reason', () => memberRequests.banMember(odd, 'u 1'), `POST /servers/${enc}/bans/u%201`, {}],
  [
    'a timeout',
    () => memberRequests.timeoutMember(odd, 'u 1', 60),
    `POST /servers/${enc}/members/u%201/timeout`,
    { durationMinutes: 60 },
  ],
  [
    'the end of a timeout',
    () => memberRequests.timeoutMember(odd, 'u 1', 0),
    `POST /servers/${enc}/members/u%201/timeout`,
    { durationMinutes: 0 },
  ],
])('%s goes to its path with its body', async (_name, call, request, body) => {
  await call();
  expect(requests.map((entry) => `${entry.method} ${entry.url}`)).toEqual([request]);
  expect(requests[0]?.json).toEqual(body);
});

it('rejects with the backend refusal', async () => {
  restore();
  ({ requests, restore } = recordRequests(() => ({ status: 403, data: { error: 'Keine Berechtigung' } })));
  await expect(memberRequests.kickMember('s-1', 'u-1')).rejects.toMatchObject({ response: { status: 403 } });
});
