// Shows the shop tab for a signed-in user over a fake backend that answers by method and path.
import { act, render } from '@testing-library/react';
import type { ShopItem } from '../../core/cosmetics';
import type { User } from '../../core/records';
import { sessionStore } from '../../core/sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../../core/testing/fakeBackend';
import { ToastHost } from '../../shell/toasts';
import { ShopTab } from '../ShopTab';

export type Routes = Record<string, FakeAnswer | ((request: RecordedRequest) => FakeAnswer | Promise<FakeAnswer>)>;

export const ME: User = { id: 'u-me', username: 'alice', status: 'online' };

export const NEBULA: ShopItem = {
  key: 'nebula',
  name: 'Nebula',
  description: 'Ein Rahmen aus Sternenstaub',
  price_cents: 0,
  owned: false,
  accent_color: '#8b5cf6',
  frame_effect: 'frame-nebula',
  name_effect: 'name-prisma',
};
export const AURORA: ShopItem = {
  key: 'aurora',
  name: 'Aurora',
  description: 'Schimmert wie Prisma-Licht',
  price_cents: 0,
  owned: true,
  accent_color: '#22c55e',
  banner_effect: 'banner-shimmer',
  list_effect: 'list-prisma',
};
export const INFERNO: ShopItem = {
  key: 'inferno',
  name: 'Inferno',
  description: null,
  price_cents: 499,
  owned: false,
  accent_color: '#ef4444',
  frame_effect: 'frame-inferno',
  speaking_ring_effect: 'ring-inferno',
};

export function fakeRoutes(routes: Routes) {
  return recordRequests((request) => {
    const route = routes[`${request.method} ${request.url}`];
    if (route === undefined) return { status: 404, data: { error: 'Nicht gefunden' } };
    return typeof route === 'function' ? route(request) : route;
  });
}

export async function settle(): Promise<void> {
  await act(async () => {
    for (let round = 0; round < 5; round += 1) await Promise.resolve();
  });
}

export async function openShop(user: User = ME) {
  sessionStore.getState().login('tok-1', user);
  const view = render(
    <>
      <ShopTab />
      <ToastHost />
    </>,
  );
  await settle();
  return view;
}

export function signOut(): void {
  sessionStore.setState({ token: null, user: null });
}

/** An answer the test gives when it chooses, to look at the screen while the request runs. */
export function heldAnswer() {
  let give: (answer: FakeAnswer) => void = () => undefined;
  const answer = new Promise<FakeAnswer>((resolve) => {
    give = resolve;
  });
  return { answer, give };
}
