// Opens the settings dialog with the given tabs over a fake backend that answers by method and path.
import { act, render } from '@testing-library/react';
import type { User } from '../../core/records';
import { sessionStore } from '../../core/sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../../core/testing/fakeBackend';
import { DialogHost } from '../../shell/dialogs';
import { ToastHost } from '../../shell/toasts';
import { UserSettingsDialog, type SettingsTabContents } from '../UserSettingsDialog';

/** A function may answer later, as a slow backend does. */
export type Routes = Record<string, FakeAnswer | ((request: RecordedRequest) => FakeAnswer | Promise<FakeAnswer>)>;

export const ME: User = { id: 'u-me', username: 'alice', email: 'alice@example.org', status: 'online' };

/** Answers "METHOD /path" from the table; anything else is refused with a German error. */
export function fakeRoutes(routes: Routes) {
  return recordRequests((request) => {
    const route = routes[`${request.method} ${request.url}`];
    if (route === undefined) return { status: 404, data: { error: 'Nicht gefunden' } };
    return typeof route === 'function' ? route(request) : route;
  });
}

/** The requests that change something, as method, path and parsed body. */
export function writes(requests: readonly RecordedRequest[]) {
  return requests
    .filter((request) => request.method !== 'GET')
    .map((request) => ({ method: request.method, url: request.url, json: request.json }));
}

export async function settle(): Promise<void> {
  await act(async () => {
    for (let round = 0; round < 5; round += 1) await Promise.resolve();
  });
}

export async function openSettings(contents: SettingsTabContents, user: User = ME) {
  sessionStore.getState().login('tok-1', user);
  const onClose = (): void => undefined;
  const view = render(
    <>
      <UserSettingsDialog contents={contents} onClose={onClose} />
      <ToastHost />
      <DialogHost />
    </>,
  );
  await settle();
  return view;
}

export function signOut(): void {
  sessionStore.setState({ token: null, user: null });
}
