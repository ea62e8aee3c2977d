// Renders the server settings as the shell does: the server record is merged on every update, and the
// shared confirm dialog host sits beside it. The fake backend answers like the real one.
import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { vi } from 'vitest';
import type { Ban, Channel, Role, Server, User } from '../../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../../core/testing/fakeBackend';
import { DialogHost } from '../../shell/dialogs';
import { ServerSettingsDialog, type ServerSettingsTabContents } from '../ServerSettingsDialog';

export const everyone: Role = { id: 'r-all', name: 'everyone', color: '#99aab5', position: 0, permissions: 3 };
export const admin: Role = {
  id: 'r-admin',
  name: 'Admin',
  color: '#ef4444',
  position: 3,
  permissions: 128,
  icon: '🛡️',
};
export const mod: Role = { id: 'r-mod', name: 'Moderator', color: '#3b82f6', position: 2, permissions: 24 };
export const helper: Role = { id: 'r-help', name: 'Helfer', color: '#10b981', position: 1, permissions: 3 };
/** As the backend lists them: highest first, the everyone role last. */
export const serverRoles = [admin, mod, helper, everyone];

/** A channel of the test server. */
export const serverChannel = (id: string, name: string, type: Channel['type'] = 'text'): Channel => ({
  id,
  server_id: 's-1',
  name,
  type,
  position: 0,
});

export const owner: User = { id: 'u-owner', username: 'olga' };
export const bob: User = { id: 'u-bob', username: 'bob', avatar: '/avatars/bob.png' };
export const carla: User = { id: 'u-carla', username: 'carla' };

export const testServer: Server = {
  id: 's-1',
  name: 'Werkstatt',
  description: 'Wir schrauben.',
  owner_id: owner.id,
  invite_code: 'abc123',
  is_public: false,
};

export interface Backend {
  requests: RecordedRequest[];
  restore: () => void;
  /** Overrides the answer for one "METHOD path"; the others keep their normal answers. */
  answers: Map<string, FakeAnswer | ((request: RecordedRequest) => FakeAnswer | Promise<FakeAnswer>)>;
  roles: Role[];
  memberRoles: Record<string, Role[]>;
  bans: Ban[];
}

/** A backend that keeps roles, members' roles and bans and answers each request as the real one would. */
export function fakeServerBackend(): Backend {
  const backend = {
    answers: new Map(),
    roles: [...serverRoles],
    memberRoles: { 'u-bob': [helper, everyone], 'u-carla': [everyone] },
    bans: [] as Ban[],
  } as Omit<Backend, 'requests' | 'restore'>;
  const { requests, restore } = recordRequests((request) => {
    const key = `${request.method} ${request.url}`;
    const override = backend.answers.get(key);
    if (override) return typeof override === 'function' ? override(request) : override;
    return normalAnswer(backend, request);
  });
  return Object.assign(backend, { requests, restore });
}

function normalAnswer(backend: Omit<Backend, 'requests' | 'restore'>, request: RecordedRequest): FakeAnswer {
  const { method, url } = request;
  const body = request.json as Record<string, unknown> | undefined;
  if (method === 'GET' && url === '/servers/s-1/roles') return { status: 200, data: backend.roles };
  if (method === 'POST' && url === '/servers/s-1/roles') {
    return { status: 200, data: { id: 'r-new', position: 4, hoist: false, mentionable: false, icon: null, ...body } };
  }
  if (method === 'PATCH' && url.startsWith('/servers/s-1/roles/')) return { status: 200, data: body };
  const memberRoles = /^\/servers\/s-1\/members\/([^/]+)\/roles$/.exec(url);
  if (method === 'GET' && memberRoles) return { status: 200, data: backend.memberRoles[memberRoles[1]!] ?? [] };
  if (method === 'GET' && url === '/servers/s-1/bans') return { status: 200, data: backend.bans };
  if (method === 'PATCH' && url === '/servers/s-1') return { status: 200, data: { ...testServer, ...body } };
  return { status: 200, data: { success: true } };
}

export interface RenderOptions {
  server?: Server;
  users?: User[];
  contents?: ServerSettingsTabContents;
}

export function renderServerSettings({
  server = testServer,
  users = [owner, bob, carla],
  contents = {},
}: RenderOptions = {}) {
  const callbacks = { onClose: vi.fn(), onUpdate: vi.fn(), onRefresh: vi.fn() };

  function Shell() {
    const [current, setCurrent] = useState(server);
    return (
      <>
        <ServerSettingsDialog
          server={current}
          users={users}
          contents={contents}
          onClose={callbacks.onClose}
          onRefresh={callbacks.onRefresh}
          onUpdate={(changed) => {
            callbacks.onUpdate(changed);
            setCurrent((old) => ({ ...old, ...changed }));
          }}
        />
        <DialogHost />
      </>
    );
  }

  render(<Shell />);
  return callbacks;
}

/** Lets the requests a click started reach the fake backend, which answers within one turn. */
export const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

export const sentRequests = (backend: Backend) => backend.requests.map((request) => `${request.method} ${request.url}`);

/** The dialog's own panel. */
export const tabPanel = () => screen.getByRole('tabpanel');
