import { afterEach, beforeEach, expect, it } from 'vitest';
import type { Role } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import * as requests from './serverSettingsRequests';

// Ids as odd as a path can meet: each must stay one segment of its own.
const odd = 'a/b ?c#ü';
const enc = 'a%2Fb%20%3Fc%23%C3%BC';

const role: Role = { id: 'r/1', name: 'Admin', color: '#ef4444', permissions: 64, position: 3, hoist: true };

let sent: RecordedRequest[];
let restore: () => void;
let answer: FakeAnswer;
beforeEach(() => {
  answer = { status: 200, data: {} };
  ({ requests: sent, restore } = recordRequests(() => answer));
});
afterEach(() => restore());

it.each<[string, () => Promise<unknown>, string, unknown]>([
  [
    'the overview save',
    () => requests.saveServer(odd, { name: 'N', description: 'D', banner_height: 0 }),
    `PATCH /servers/${enc}`,
    { name: 'N', description: 'D', banner_height: 0 },
  ],
  [
    'the visibility',
    () => requests.setServerVisibility(odd, true),
    `PATCH /servers/${enc}/visibility`,
    { is_public: true },
  ],
  ['the server deletion', () => requests.deleteServer(odd), `DELETE /servers/${enc}`, undefined],
  ['the roles', () => requests.fetchRoles(odd), `GET /servers/${enc}/roles`, undefined],
  [
    'a new role',
    () => requests.createRole(odd, { name: 'Neue Rolle', color: '#99aab5', permissions: 3 }),
    `POST /servers/${enc}/roles`,
    { name: 'Neue Rolle', color: '#99aab5', permissions: 3 },
  ],
  ['a role save, with the whole role', () => requests.saveRole(odd, role), `PATCH /servers/${enc}/roles/r%2F1`, role],
  ['a role deletion', () => requests.deleteRole(odd, 'r/1'), `DELETE /servers/${enc}/roles/r%2F1`, undefined],
  [
    'the role order',
    () => requests.reorderRoles(odd, ['r-2', 'r-1']),
    `PATCH /servers/${enc}/roles/reorder`,
    { roleIds: ['r-2', 'r-1'] },
  ],
  [
    "a member's roles",
    () => requests.fetchMemberRoleIds(odd, 'u 1'),
    `GET /servers/${enc}/members/u%201/roles`,
    undefined,
  ],
  [
    'giving a role',
    () => requests.giveRole(odd, 'u 1', 'r/1'),
    `POST /servers/${enc}/members/u%201/roles/r%2F1`,
    undefined,
  ],
  [
    'taking a role',
    () => requests.takeRole(odd, 'u 1', 'r/1'),
    `DELETE /servers/${enc}/members/u%201/roles/r%2F1`,
    undefined,
  ],
  ['a kick', () => requests.kickMember(odd, 'u 1'), `DELETE /servers/${enc}/members/u%201`, undefined],
  [
    'a ban with its reason',
    () => requests.banMember(odd, 'u 1', ''),
    `POST /servers/${enc}/bans/u%201`,
    { reason: '' },
  ],
  ['the bans', () => requests.fetchBans(odd), `GET /servers/${enc}/bans`, undefined],
  ['an unban', () => requests.unbanMember(odd, 'u 1'), `DELETE /servers/${enc}/bans/u%201`, undefined],
])('%s goes to its path with its body', async (_name, call, request, body) => {
  answer = { status: 200, data: [] };
  await call();
  expect(sent.map((entry) => `${entry.method} ${entry.url}`)).toEqual([request]);
  expect(sent[0]?.json).toEqual(body);
});

it.each<[string, (file: File) => Promise<unknown>, string, string, unknown]>([
  ['icon', (file) => requests.uploadServerIcon('s 1', file), '/upload/server-icon/s%201', 'icon', { icon: '/i.png' }],
  [
    'banner',
    (file) => requests.uploadServerBanner('s 1', file),
    '/upload/server-banner/s%201',
    'banner',
    { banner: '/b.png' },
  ],
])(
  'the %s goes up as a multipart field of its name and answers the stored path',
  async (_n, call, url, field, data) => {
    answer = { status: 200, data };
    const file = new File(['x'], 'bild.png', { type: 'image/png' });
    await expect(call(file)).resolves.toEqual(data);
    expect(sent.map((entry) => `${entry.method} ${entry.url}`)).toEqual([`POST ${url}`]);
    const form = sent[0]?.data as FormData;
    expect(form).toBeInstanceOf(FormData);
    expect([...form.keys()]).toEqual([field]);
    expect((form.get(field) as File).name).toBe('bild.png');
  },
);

it("takes a member's role ids from the roles answered", async () => {
  answer = { status: 200, data: [role, { ...role, id: 'r-2' }] };
  await expect(requests.fetchMemberRoleIds('s', 'u')).resolves.toEqual(['r/1', 'r-2']);
});

it('rejects with the backend refusal', async () => {
  answer = { status: 403, data: { error: 'Keine Berechtigung' } };
  await expect(requests.deleteRole('s-1', 'r-1')).rejects.toMatchObject({ response: { status: 403 } });
});
