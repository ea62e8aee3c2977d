import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Ban, Role, Server } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import {
  createServerSettingsStore,
  SAVED_FLAG_MS,
  type ServerSettingsFields,
  type ServerSettingsStore,
} from './serverSettingsStore';

const server: Server = { id: 's-1', name: 'Werkstatt', owner_id: 'u-owner', icon: '/icons/alt.png', is_public: false };
const admin: Role = { id: 'r-admin', name: 'Admin', color: '#ef4444', position: 2, permissions: 64 };
const helper: Role = { id: 'r-help', name: 'Helfer', color: '#10b981', position: 1, permissions: 3 };
const everyone: Role = { id: 'r-all', name: 'everyone', color: '#99aab5', position: 0, permissions: 3 };
const bans: Ban[] = [
  { id: 'b-1', user_id: 'u-x', username: 'xaver', reason: '' },
  { id: 'b-2', user_id: 'u-y', username: 'yvonne', reason: 'Spam' },
];

let requests: RecordedRequest[];
let restore: () => void;
let answer: (request: RecordedRequest) => FakeAnswer;
let store: ServerSettingsStore;
const callbacks = { onUpdate: vi.fn(), onRefresh: vi.fn() };

beforeEach(() => {
  answer = () => ({ status: 200, data: {} });
  ({ requests, restore } = recordRequests((request) => answer(request)));
  store = createServerSettingsStore(server, () => 1234);
  callbacks.onUpdate = vi.fn();
  callbacks.onRefresh = vi.fn();
});
afterEach(() => {
  store.getState().dispose();
  restore();
  vi.useRealTimers();
});

/** The store's data without its operations. */
function fields(): ServerSettingsFields {
  const state = store.getState() as unknown as Record<string, unknown>;
  return Object.fromEntries(
    Object.entries(state).filter(([, value]) => typeof value !== 'function'),
  ) as unknown as ServerSettingsFields;
}

it('starts on the overview with the server’s fields; a server without a banner height gets 60', () => {
  expect(fields()).toMatchObject({
    tab: 'overview',
    name: 'Werkstatt',
    description: '',
    iconPreview: '/icons/alt.png',
    bannerHeight: 60,
    roles: [],
    selectedRoleId: null,
    editingRole: null,
    bans: [],
  });
  expect(createServerSettingsStore({ ...server, banner_height: 0 }).getState().bannerHeight).toBe(0);
});

describe('a refused request leaves everything as it was and reports nothing', () => {
  const file = new File(['x'], 'bild.png', { type: 'image/png' });
  it.each<[string, (store: ServerSettingsStore) => Promise<unknown>]>([
    ['the overview save', (s) => s.getState().saveOverview(callbacks)],
    ['the icon upload', (s) => s.getState().uploadIcon(file, server, callbacks)],
    ['the banner upload', (s) => s.getState().uploadBanner(file, server, callbacks)],
    ['the role save', (s) => s.getState().saveRole()],
    ['a new role', (s) => s.getState().createRole()],
    ['a role deletion', (s) => s.getState().deleteRole('r-help')],
    ['giving a role', (s) => s.getState().toggleMemberRole('u-bob', 'r-admin')],
    ['taking a role', (s) => s.getState().toggleMemberRole('u-bob', 'r-help')],
    ['a kick', (s) => s.getState().kick('u-bob')],
    ['a ban', (s) => s.getState().ban('u-bob')],
    ['an unban', (s) => s.getState().unban('u-y')],
    ['reloading the bans', (s) => s.getState().loadBans()],
    ['the visibility', (s) => s.getState().toggleVisibility(server, callbacks)],
    ['the server deletion', (s) => s.getState().deleteServer()],
  ])('%s', async (_name, run) => {
    store.setState({
      roles: [admin, helper, everyone],
      selectedRoleId: 'r-help',
      editingRole: { ...helper, name: 'Helferlein' },
      selectedMemberId: 'u-bob',
      memberRoleIds: { 'u-bob': ['r-help', 'r-all'] },
      bans,
    });
    const before = fields();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    answer = () => ({ status: 403, data: { error: 'Keine Berechtigung' } });

    await run(store);

    expect(requests).toHaveLength(1);
    expect(fields()).toEqual(before);
    expect(callbacks.onUpdate).not.toHaveBeenCalled();
    expect(callbacks.onRefresh).not.toHaveBeenCalled();
  });

  it('the server deletion says so', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    answer = () => 'network';
    await expect(store.getState().deleteServer()).resolves.toBe(false);
    answer = () => ({ status: 200 });
    await expect(store.getState().deleteServer()).resolves.toBe(true);
  });
});

describe('overview', () => {
  it('saves the fields, hands the answer on with the preview’s path as icon, and flags it for 2000 ms', async () => {
    vi.useFakeTimers();
    answer = () => ({ status: 200, data: { ...server, name: 'Neu', icon: '/icons/alt.png', banner_height: 120 } });
    store.setState({ iconPreview: '/icons/neu.png?t=99' });
    store.getState().setName('Neu');
    store.getState().setDescription('Wir schrauben.');
    store.getState().setBannerHeight(120);

    const saving = store.getState().saveOverview(callbacks);
    expect(store.getState().saving).toBe(true);
    await saving;

    expect(requests[0]?.json).toEqual({ name: 'Neu', description: 'Wir schrauben.', banner_height: 120 });
    expect(callbacks.onUpdate).toHaveBeenCalledWith({
      ...server,
      name: 'Neu',
      icon: '/icons/neu.png',
      banner_height: 120,
    });
    expect(store.getState()).toMatchObject({ saving: false, saved: true });
    vi.advanceTimersByTime(SAVED_FLAG_MS - 1);
    expect(store.getState().saved).toBe(true);
    vi.advanceTimersByTime(1);
    expect(store.getState().saved).toBe(false);
  });

  it("without a preview the answer's icon is handed on", async () => {
    answer = () => ({ status: 200, data: { ...server, icon: '/icons/vom-server.png' } });
    store.setState({ iconPreview: null });
    await store.getState().saveOverview(callbacks);
    expect(callbacks.onUpdate).toHaveBeenCalledWith(expect.objectContaining({ icon: '/icons/vom-server.png' }));
  });

  it('uploads an icon: logs it, shows it fresh, hands it on and reloads the server list', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    answer = () => ({ status: 200, data: { icon: '/icons/neu.png' } });
    await store.getState().uploadIcon(new File(['x'], 'logo.png'), server, callbacks);

    expect(log.mock.calls).toEqual([
      ['Uploading icon:', 'logo.png'],
      ['Icon uploaded:', { icon: '/icons/neu.png' }],
    ]);
    expect(store.getState().iconPreview).toBe('/icons/neu.png?t=1234');
    expect(callbacks.onUpdate).toHaveBeenCalledWith({ ...server, icon: '/icons/neu.png' });
    expect(callbacks.onRefresh).toHaveBeenCalledTimes(1);
  });

  it('a failed icon upload is written to the console', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    answer = () => 'network';
    await store.getState().uploadIcon(new File(['x'], 'logo.png'), server, callbacks);
    expect(error).toHaveBeenCalledWith('Icon upload error:', expect.anything());
  });

  it('uploads a banner and hands it on', async () => {
    answer = () => ({ status: 200, data: { banner: '/banners/b.png' } });
    await store.getState().uploadBanner(new File(['x'], 'b.png'), server, callbacks);
    expect(store.getState().banner).toBe('/banners/b.png');
    expect(callbacks.onUpdate).toHaveBeenCalledWith({ ...server, banner: '/banners/b.png' });
    expect(callbacks.onRefresh).not.toHaveBeenCalled();
  });
});

describe('dragging', () => {
  beforeEach(() => store.setState({ roles: [admin, helper, everyone] }));

  it('marks only another row, clears the mark on leaving and both on ending', () => {
    const { startDrag, dragOver, dragLeave, endDrag } = store.getState();
    dragOver('r-help');
    expect(store.getState().dragOverRoleId).toBeNull();
    startDrag('r-admin');
    dragOver('r-admin');
    expect(store.getState().dragOverRoleId).toBeNull();
    dragOver('r-help');
    expect(store.getState().dragOverRoleId).toBe('r-help');
    dragLeave('r-admin');
    expect(store.getState().dragOverRoleId).toBe('r-help');
    dragLeave('r-help');
    expect(store.getState().dragOverRoleId).toBeNull();
    dragOver('r-help');
    endDrag();
    expect(store.getState()).toMatchObject({ draggedRoleId: null, dragOverRoleId: null });
  });

  it('keeps the new order when the backend refuses it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    answer = () => ({ status: 500 });
    store.getState().startDrag('r-help');
    await store.getState().dropOn('r-admin');
    expect(store.getState().roles.map((role) => role.id)).toEqual(['r-help', 'r-admin', 'r-all']);
    expect(requests[0]?.json).toEqual({ roleIds: ['r-help', 'r-admin'] });
  });

  it('a drop without a drag, or on itself, sends nothing', async () => {
    await store.getState().dropOn('r-admin');
    store.getState().startDrag('r-admin');
    await store.getState().dropOn('r-admin');
    expect(requests).toEqual([]);
    expect(store.getState().draggedRoleId).toBeNull();
  });
});
