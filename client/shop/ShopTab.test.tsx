import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it } from 'vitest';
import type { ShopItem } from '../core/cosmetics';
import type { User } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import type { RecordedRequest } from '../core/testing/fakeBackend';
import {
  AURORA,
  fakeRoutes,
  heldAnswer,
  INFERNO,
  ME,
  NEBULA,
  openShop,
  settle,
  signOut,
  type Routes,
} from './testing/shopHarness';

let restore = () => {};

afterEach(() => {
  restore();
  signOut();
});

function backend(routes: Routes) {
  const fake = fakeRoutes(routes);
  restore = fake.restore;
  return fake.requests;
}

const card = (name: string) => screen.getByRole('article', { name });
const writes = (requests: readonly RecordedRequest[]) =>
  requests.filter((request) => request.method !== 'GET').map((request) => [request.method, request.url, request.json]);

it('shows "Lädt..." until the catalogue arrives, then the cards', async () => {
  const held = heldAnswer();
  backend({ 'GET /shop/items': () => held.answer });
  await openShop();
  expect(screen.getByText('Lädt...')).toBeInTheDocument();

  held.give({ status: 200, data: [NEBULA, INFERNO] });
  await settle();
  expect(screen.queryByText('Lädt...')).toBeNull();
  expect(
    screen.getByText(
      'Schalte kosmetische Items frei und kombiniere Effekte aus verschiedenen Bundles — pro Effekt-Typ kann ein eigenes Item aktiv sein.',
    ),
  ).toBeInTheDocument();
  expect(screen.getAllByRole('article').map((article) => article.getAttribute('aria-label'))).toEqual([
    'Nebula',
    'Inferno',
  ]);
});

it.each([
  ['a refused request', { status: 500, data: { error: 'Interner Fehler' } }],
  ['an answer that is no list', { status: 200, data: { items: [] } }],
])('%s leaves the shop empty', async (_case, answer) => {
  backend({ 'GET /shop/items': answer });
  await openShop();
  expect(screen.getByText('Keine Items gefunden.')).toBeInTheDocument();
  expect(screen.queryByRole('article')).toBeNull();
});

it('a card shows preview, effect kinds, description and price', async () => {
  backend({ 'GET /shop/items': { status: 200, data: [NEBULA, INFERNO] } });
  await openShop();

  const free = card('Nebula');
  expect(within(free).getByText('Kostenlos')).toHaveClass('free');
  expect(within(free).getByText('🖼️ Avatar-Rahmen')).toBeInTheDocument();
  expect(within(free).getByText('✨ Namens-Effekt')).toBeInTheDocument();
  expect(within(free).getByText('Ein Rahmen aus Sternenstaub')).toBeInTheDocument();
  expect(within(free).getByTestId('cosmetic-preview-frame')).toHaveClass('frame-nebula');
  expect(within(free).getByText('alice')).toHaveClass('cosmetic-preview-name', 'name-prisma');
  expect(within(free).queryByText('Freigeschaltet')).toBeNull();
  expect(within(free).getByRole('button', { name: 'Freischalten' })).toBeEnabled();

  const priced = card('Inferno');
  expect(within(priced).getByText('4.99 €')).toBeInTheDocument();
  expect(within(priced).getByText('🎙️ Sprechrahmen (Voice)')).toBeInTheDocument();
  expect(within(priced).getByRole('button', { name: 'Bald verfügbar' })).toBeDisabled();
  expect(within(priced).queryByRole('button', { name: 'Freischalten' })).toBeNull();
});

it('an owned card carries the badge and glows in the item colour', async () => {
  backend({ 'GET /shop/items': { status: 200, data: [AURORA] } });
  await openShop();
  const owned = card('Aurora');
  expect(within(owned).getByText('Freigeschaltet')).toHaveStyle({ color: '#22c55e' });
  expect(owned).toHaveStyle({ boxShadow: '0 0 16px #22c55e33' });
  expect(within(owned).getByTestId('cosmetic-preview-banner')).toHaveClass('banner-shimmer');
});

it.each<[string, string, string, string[]]>([
  ['everything', 'Alle', '', ['Nebula', 'Aurora', 'Inferno']],
  ['the list glow', '💫 Liste', '', ['Aurora']],
  ['frames', '🖼️ Rahmen', '', ['Nebula', 'Inferno']],
  ['a name in other letter case', 'Alle', '  NEBULA ', ['Nebula']],
  ['a word of a description', 'Alle', 'prisma', ['Aurora']],
  ['a filter and a search together', '🖼️ Rahmen', 'inf', ['Inferno']],
])('filters by %s', async (_case, filter, search, names) => {
  backend({ 'GET /shop/items': { status: 200, data: [NEBULA, AURORA, INFERNO] } });
  await openShop();
  await userEvent.click(screen.getByRole('button', { name: filter }));
  if (search) await userEvent.type(screen.getByPlaceholderText('Suchen...'), search);
  expect(screen.getAllByRole('article').map((article) => article.getAttribute('aria-label'))).toEqual(names);
});

it('offers no filter for the speaking ring and says when nothing matches', async () => {
  backend({ 'GET /shop/items': { status: 200, data: [NEBULA] } });
  await openShop();
  const filters = within(screen.getByRole('group', { name: 'Filter' })).getAllByRole('button');
  expect(filters.map((button) => button.textContent)).toEqual([
    'Alle',
    '🖼️ Rahmen',
    '🎞️ Banner',
    '🎨 Hintergrund',
    '✨ Name',
    '💫 Liste',
  ]);
  await userEvent.click(screen.getByRole('button', { name: '🎨 Hintergrund' }));
  expect(screen.getByText('Keine Items gefunden.')).toBeInTheDocument();
});

it('claims a free item, waits on "...", then shows it owned from the reloaded shop', async () => {
  const held = heldAnswer();
  let claimed = false;
  const requests = backend({
    'GET /shop/items': () => ({ status: 200, data: [{ ...NEBULA, owned: claimed }] }),
    'POST /shop/items/nebula/claim': () => held.answer,
  });
  await openShop();
  await userEvent.click(screen.getByRole('button', { name: 'Freischalten' }));
  expect(within(card('Nebula')).getByRole('button', { name: '...' })).toBeDisabled();

  claimed = true;
  held.give({ status: 201 });
  await settle();

  expect(writes(requests)).toEqual([['POST', '/shop/items/nebula/claim', undefined]]);
  expect(requests.filter((request) => request.url === '/shop/items')).toHaveLength(2);
  const owned = card('Nebula');
  expect(within(owned).getByText('Freigeschaltet')).toBeInTheDocument();
  expect(
    within(owned)
      .getAllByRole('button')
      .map((button) => button.textContent),
  ).toEqual(['🖼️ Avatar-RahmenAktivieren', '✨ Namens-EffektAktivieren']);
});

it.each([
  ['the backend’s reason', { error: 'Dieses Item ist nicht kostenlos.' }, 'Dieses Item ist nicht kostenlos.'],
  ['the fixed text without one', undefined, 'Fehler beim Freischalten'],
])('a failed claim shows %s and keeps the card', async (_case, data, text) => {
  const requests = backend({
    'GET /shop/items': { status: 200, data: [NEBULA] },
    'POST /shop/items/nebula/claim': { status: 400, data },
  });
  await openShop();
  await userEvent.click(screen.getByRole('button', { name: 'Freischalten' }));
  await settle();
  expect(screen.getByText(text)).toBeInTheDocument();
  expect(within(card('Nebula')).getByRole('button', { name: 'Freischalten' })).toBeEnabled();
  expect(requests.filter((request) => request.url === '/shop/items')).toHaveLength(1);
});

const OWNED_BUNDLE: ShopItem = { ...NEBULA, owned: true };
const toggle = (label: string) => within(card('Nebula')).getByRole('button', { name: new RegExp(label) });

function answerPatch(request: RecordedRequest) {
  return { status: 200, data: { ...sessionStore.getState().user, ...(request.json as Partial<User>) } };
}

it('switches the frame and the name of one bundle on while the banner stays with another', async () => {
  const requests = backend({
    'GET /shop/items': { status: 200, data: [OWNED_BUNDLE, AURORA] },
    'PATCH /users/me': answerPatch,
  });
  await openShop({ ...ME, active_banner_effect: 'aurora' });

  await userEvent.click(toggle('Avatar-Rahmen'));
  await settle();
  await userEvent.click(toggle('Namens-Effekt'));
  await settle();

  expect(writes(requests)).toEqual([
    ['PATCH', '/users/me', { active_frame: 'nebula' }],
    ['PATCH', '/users/me', { active_name_effect: 'nebula' }],
  ]);
  const user = sessionStore.getState().user;
  expect(user).toMatchObject({ active_frame: 'nebula', active_name_effect: 'nebula', active_banner_effect: 'aurora' });
  expect(toggle('Avatar-Rahmen')).toHaveTextContent('✓ Aktiv');
  expect(toggle('Namens-Effekt')).toHaveTextContent('✓ Aktiv');
  expect(within(card('Aurora')).getByRole('button', { name: /Banner-Effekt/ })).toHaveTextContent('✓ Aktiv');
  expect(within(card('Aurora')).getByRole('button', { name: /Mitgliederlisten-Glow/ })).toHaveTextContent('Aktivieren');
});

it('"✓ Aktiv" switches the slot off with null, showing "..." while it is sent', async () => {
  const held = heldAnswer();
  const requests = backend({
    'GET /shop/items': { status: 200, data: [OWNED_BUNDLE] },
    'PATCH /users/me': () => held.answer,
  });
  await openShop({ ...ME, active_frame: 'nebula' });

  await userEvent.click(toggle('Avatar-Rahmen'));
  expect(toggle('Avatar-Rahmen')).toHaveTextContent('...');
  expect(toggle('Avatar-Rahmen')).toBeDisabled();

  held.give({ status: 200, data: { ...ME, active_frame: null } });
  await settle();
  expect(writes(requests)).toEqual([['PATCH', '/users/me', { active_frame: null }]]);
  expect(sessionStore.getState().user?.active_frame).toBeNull();
  expect(toggle('Avatar-Rahmen')).toHaveTextContent('Aktivieren');
  expect(toggle('Avatar-Rahmen')).toBeEnabled();
});

it.each([
  ['the backend’s reason', { error: 'Du besitzt dieses Item nicht.' }, 'Du besitzt dieses Item nicht.'],
  ['the fixed text without one', {}, 'Fehler beim Umschalten'],
])('a failed switch shows %s and changes nothing', async (_case, data, text) => {
  backend({
    'GET /shop/items': { status: 200, data: [OWNED_BUNDLE] },
    'PATCH /users/me': { status: 403, data },
  });
  await openShop();
  await userEvent.click(toggle('Avatar-Rahmen'));
  await settle();
  expect(screen.getByText(text)).toBeInTheDocument();
  expect(sessionStore.getState().user?.active_frame).toBeUndefined();
  expect(toggle('Avatar-Rahmen')).toHaveTextContent('Aktivieren');
});
