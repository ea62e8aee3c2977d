import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { OpenClients, queryRows, runSql } from './gatewayClient';
import { call, register, startServer, type Account, type TestServer } from './testServer';

interface ShopItem {
  key: string;
  name: string;
  description: string | null;
  price_cents: number;
  owned: boolean;
  accent_color: string;
  [effect: string]: unknown;
}

const effectFields = [
  'frame_effect',
  'banner_effect',
  'profile_theme',
  'name_effect',
  'list_effect',
  'speaking_ring_effect',
] as const;

// The user field of each slot and the item field whose class it wears.
const slots: Array<[string, (typeof effectFields)[number]]> = [
  ['active_frame', 'frame_effect'],
  ['active_banner_effect', 'banner_effect'],
  ['active_profile_theme', 'profile_theme'],
  ['active_name_effect', 'name_effect'],
  ['active_list_effect', 'list_effect'],
  ['active_speaking_ring', 'speaking_ring_effect'],
];

const styleClasses = [
  'frame-nebula',
  'frame-prisma',
  'frame-inferno',
  'frame-aqua',
  'banner-shimmer',
  'banner-flicker',
  'banner-prisma',
  'theme-prisma',
  'name-prisma',
  'list-prisma',
  'ring-nebula',
  'ring-prisma',
  'ring-inferno',
  'ring-aqua',
];

let server: TestServer;
// `owner` and `wearer` share a server, so each sees the other in its member list and live.
let owner: Account, wearer: Account;
let serverId: string;
let catalogue: ShopItem[];
const open = new OpenClients();

const get = (account: Account, apiPath: string) => call(server, 'GET', apiPath, undefined, account.token);
const post = (account: Account, apiPath: string) => call(server, 'POST', apiPath, undefined, account.token);
const patch = (account: Account, body: unknown) => call(server, 'PATCH', '/users/me', body, account.token);

async function shopOf(account: Account): Promise<ShopItem[]> {
  const answer = await get(account, '/shop/items');
  expect(answer.status).toBe(200);
  return answer.body as unknown as ShopItem[];
}

const free = (field: string) => catalogue.find((item) => item.price_cents === 0 && item[field])!;
const priced = () => catalogue.find((item) => item.price_cents > 0)!;
// A free item without an effect of that kind.
const freeWithout = (field: string) => catalogue.find((item) => item.price_cents === 0 && !item[field])!;

async function claimed(account: Account, ...keys: string[]): Promise<void> {
  for (const key of keys) expect((await post(account, `/shop/items/${key}/claim`)).status).toBe(200);
}

beforeAll(async () => {
  server = await startServer();
  [owner, wearer] = await Promise.all([register(server, 'Owner'), register(server, 'Wearer')]);
  const made = await call(server, 'POST', '/servers', { name: 'Shop-Test' }, owner.token);
  serverId = made.body.id as string;
  const invite = made.body.invite_code as string;
  expect((await post(wearer, `/servers/join/${invite}`)).status).toBe(200);
  catalogue = await shopOf(owner);
});

afterEach(() => {
  open.closeAll();
});

afterAll(async () => {
  await server.stop();
});

describe('the catalogue', () => {
  it('lists each item with its fields, and offers every effect class and every slot for free', () => {
    expect(catalogue.length).toBeGreaterThan(0);
    for (const item of catalogue) {
      expect(Object.keys(item).sort()).toEqual(
        ['key', 'name', 'description', 'price_cents', 'owned', 'accent_color', ...effectFields].sort(),
      );
      expect(typeof item.key === 'string' && typeof item.name === 'string').toBe(true);
      expect(item.owned).toBe(false);
      expect(item.accent_color).toMatch(/^#[0-9a-f]{6}$/i);
      expect(Number.isInteger(item.price_cents) && item.price_cents >= 0).toBe(true);
      for (const field of effectFields) {
        if (item[field] !== null) expect(styleClasses).toContain(item[field]);
      }
    }
    expect(new Set(catalogue.map((item) => item.key)).size).toBe(catalogue.length);
    const offered = new Set(catalogue.flatMap((item) => effectFields.map((field) => item[field])));
    for (const styleClass of styleClasses) expect(offered).toContain(styleClass);
    for (const [, field] of slots) expect(free(field), field).toBeDefined();
    expect(priced()).toBeDefined();
  });

  it('refuses the signed-out', async () => {
    const answer = await call(server, 'GET', '/shop/items');
    expect(answer.status).toBe(401);
  });
});

describe('claiming', () => {
  it('adds a free item once, and refuses priced, unknown and signed-out claims', async () => {
    const claimer = await register(server, 'Claimer');
    const gift = free('frame_effect');
    const cases: Array<{ name: string; token?: string; key: string; status: number; error?: string }> = [
      { name: 'free', token: claimer.token, key: gift.key, status: 200 },
      {
        name: 'twice',
        token: claimer.token,
        key: gift.key,
        status: 409,
        error: 'Diesen Gegenstand besitzt du bereits.',
      },
      {
        name: 'priced',
        token: claimer.token,
        key: priced().key,
        status: 403,
        error: 'Kostenpflichtige Gegenstände lassen sich noch nicht kaufen. Wähle einen kostenlosen.',
      },
      {
        name: 'unknown',
        token: claimer.token,
        key: 'gibt-es-nicht',
        status: 404,
        error: 'Diesen Gegenstand gibt es im Shop nicht.',
      },
      { name: 'signed out', key: free('banner_effect').key, status: 401 },
    ];
    for (const testCase of cases) {
      const answer = await call(server, 'POST', `/shop/items/${testCase.key}/claim`, undefined, testCase.token);
      expect(answer.status, testCase.name).toBe(testCase.status);
      if (testCase.error) expect(answer.body, testCase.name).toEqual({ error: testCase.error });
    }
    const owned = (await shopOf(claimer)).filter((item) => item.owned).map((item) => item.key);
    expect(owned).toEqual([gift.key]);
    // Ownership is the claimer's own: others still see the item as not owned.
    expect((await shopOf(owner)).find((item) => item.key === gift.key)!.owned).toBe(false);
  });
});

describe('inventories', () => {
  it('list the owned items with their effects, to the owner and to others', async () => {
    const collector = await register(server, 'Collector');
    const items = [free('banner_effect'), free('name_effect')];
    await claimed(collector, ...items.map((item) => item.key));
    const expected = catalogue
      .filter((item) => items.includes(item))
      .map((item) => ({
        item_key: item.key,
        ...Object.fromEntries(effectFields.map((field) => [field, item[field]])),
      }));
    const own = await get(collector, '/users/me/inventory');
    expect(own.status).toBe(200);
    expect(own.body).toEqual(expected);
    const seenByOther = await get(owner, `/users/${collector.user.id}/inventory`);
    expect(seenByOther.status).toBe(200);
    expect(seenByOther.body).toEqual(expected);
    expect((await get(owner, `/users/${owner.user.id}/inventory`)).body).toEqual([]);
  });

  it('answer 404 for nobody and 401 for the signed-out', async () => {
    expect((await get(owner, '/users/00000000-0000-0000-0000-000000000000/inventory')).status).toBe(404);
    expect((await call(server, 'GET', '/users/me/inventory')).status).toBe(401);
    expect((await call(server, 'GET', `/users/${owner.user.id}/inventory`)).status).toBe(401);
  });

  it('go with their owner’s account', async () => {
    const leaver = await register(server, 'Leaver');
    await claimed(leaver, free('frame_effect').key);
    const owned = () =>
      Number(queryRows(server, `SELECT COUNT(*) FROM user_items WHERE user_id = '${leaver.user.id}'`)[0]);
    expect(owned()).toBe(1);
    // The server's own connections enforce foreign keys; SQLite's command line has to be asked to.
    const enforce = process.env.KESTRUN_TEST_DATABASE ? '' : 'PRAGMA foreign_keys=ON; ';
    runSql(server, `${enforce}DELETE FROM users WHERE id = '${leaver.user.id}'`);
    expect(owned()).toBe(0);
  });
});

describe('wearing items', () => {
  it('fills a slot only with an owned item that has an effect for it, and null empties it', async () => {
    const dresser = await register(server, 'Dresser');
    const frame = free('frame_effect');
    const banner = freeWithout('frame_effect');
    await claimed(dresser, frame.key, banner.key);
    const cases: Array<{
      name: string;
      body: Record<string, string | null>;
      status: number;
      error?: string;
      expect?: object;
    }> = [
      {
        name: 'owned',
        body: { active_frame: frame.key },
        status: 200,
        expect: { active_frame: frame.key, active_frame_class: frame.frame_effect },
      },
      {
        name: 'not owned',
        body: { active_name_effect: free('name_effect').key },
        status: 403,
        error: 'Diesen Gegenstand besitzt du nicht.',
      },
      {
        name: 'priced, not owned',
        body: { active_frame: priced().key },
        status: 403,
        error: 'Diesen Gegenstand besitzt du nicht.',
      },
      {
        name: 'unknown',
        body: { active_frame: 'gibt-es-nicht' },
        status: 403,
        error: 'Diesen Gegenstand besitzt du nicht.',
      },
      {
        name: 'wrong slot',
        body: { active_frame: banner.key },
        status: 400,
        error: `„${banner.name}“ hat keinen Effekt für diesen Platz. Wähle einen passenden Gegenstand.`,
      },
      {
        name: 'null',
        body: { active_frame: null },
        status: 200,
        expect: { active_frame: null, active_frame_class: null },
      },
    ];
    for (const testCase of cases) {
      const before = (await get(dresser, '/users/me')).body;
      const answer = await patch(dresser, testCase.body);
      expect(answer.status, testCase.name).toBe(testCase.status);
      if (testCase.error) {
        expect(answer.body, testCase.name).toEqual({ error: testCase.error });
        expect((await get(dresser, '/users/me')).body, testCase.name).toEqual(before);
      } else {
        expect(answer.body, testCase.name).toMatchObject(testCase.expect!);
        expect((await get(dresser, '/users/me')).body, testCase.name).toEqual(answer.body);
      }
    }
  });

  it('takes items of different bundles for different slots, each slot keeping its own', async () => {
    const mixer = await register(server, 'Mixer');
    await claimed(mixer, ...new Set(slots.map(([, field]) => free(field).key)));
    for (const [slot, field] of slots) {
      expect((await patch(mixer, { [slot]: free(field).key })).status, slot).toBe(200);
    }
    const record = (await get(mixer, '/users/me')).body;
    for (const [slot, field] of slots) expect(record[slot], slot).toBe(free(field).key);
    expect(record).toMatchObject({
      active_frame_class: free('frame_effect').frame_effect,
      active_name_class: free('name_effect').name_effect,
      active_list_class: free('list_effect').list_effect,
      active_speaking_ring_class: free('speaking_ring_effect').speaking_ring_effect,
    });
  });

  it('shows the worn classes to another member in the member list, live and on the next sign-in', async () => {
    const frame = free('frame_effect');
    const name = free('name_effect');
    const list = free('list_effect');
    const ring = free('speaking_ring_effect');
    await claimed(wearer, ...new Set([frame.key, name.key, list.key, ring.key]));
    const watcher = await open.signIn(server, owner.token);
    await watcher.next('online_users_list');

    const changes: Array<{ body: Record<string, string | null>; fields: Record<string, string | null> }> = [
      {
        body: { active_frame: frame.key },
        fields: { active_frame: frame.key, active_frame_class: frame.frame_effect as string },
      },
      { body: { active_name_effect: name.key }, fields: { active_name_class: name.name_effect as string } },
      { body: { active_list_effect: list.key }, fields: { active_list_class: list.list_effect as string } },
      {
        body: { active_speaking_ring: ring.key },
        fields: { active_speaking_ring_class: ring.speaking_ring_effect as string },
      },
    ];
    for (const change of changes) {
      expect((await patch(wearer, change.body)).status).toBe(200);
      const frameSeen = await watcher.next('user_updated', (f) => (f.user as { id: string }).id === wearer.user.id);
      expect(frameSeen.user).toMatchObject(change.fields);
    }

    const worn = {
      active_frame_class: frame.frame_effect,
      active_name_class: name.name_effect,
      active_list_class: list.list_effect,
      active_speaking_ring_class: ring.speaking_ring_effect,
    };
    const members = (await get(owner, `/servers/${serverId}/members`)).body as unknown as Array<{ id: string }>;
    expect(members.find((m) => m.id === wearer.user.id)).toMatchObject(worn);

    const wearerLive = await open.signIn(server, wearer.token);
    await wearerLive.next('online_users_list');
    const online = await watcher.next('user_online', (f) => (f.user as { id: string }).id === wearer.user.id);
    expect(online.user).toMatchObject(worn);
    const later = await open.signIn(server, owner.token);
    const signInList = await later.next('online_users_list');
    const entry = (signInList.users as Array<{ id: string }>).find((u) => u.id === wearer.user.id);
    expect(entry).toMatchObject(worn);

    expect((await patch(wearer, { active_frame: null })).status).toBe(200);
    const cleared = await watcher.next('user_updated', (f) => (f.user as { id: string }).id === wearer.user.id);
    expect(cleared.user).toMatchObject({ active_frame: null, active_frame_class: null });
    const after = (await get(owner, `/servers/${serverId}/members`)).body as unknown as Array<{ id: string }>;
    expect(after.find((m) => m.id === wearer.user.id)).toMatchObject({ ...worn, active_frame_class: null });
  });
});
