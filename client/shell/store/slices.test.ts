import { describe, expect, it } from 'vitest';
import { createShellStore, initialShellFields } from '../shellStore';
import { createDialogSlice } from './dialogSlice';
import { createGatewaySlice } from './gatewaySlice';
import { createListsSlice } from './listsSlice';
import { createOverlaySlice } from './overlaySlice';
import { createSelectionSlice } from './selectionSlice';
import { createServerActionsSlice } from './serverActionsSlice';
import type { ShellGet, ShellSet } from './state';
import { createVoiceSlice } from './voiceSlice';

const set: ShellSet = () => {
  throw new Error('a slice changed the state while it was made');
};
const get: ShellGet = () => {
  throw new Error('a slice read the state while it was made');
};

const slices = {
  lists: createListsSlice(set, get),
  selection: createSelectionSlice(set, get),
  voice: createVoiceSlice(set, get),
  serverActions: createServerActionsSlice(set, get),
  overlays: createOverlaySlice(set, get),
  dialogs: createDialogSlice(set, get),
  gateway: createGatewaySlice(set, get),
};

describe('the shell store slices', () => {
  it('name each field and operation in one slice only, so none replaces another when they are put together', () => {
    const owners = new Map<string, string[]>();
    for (const [slice, members] of Object.entries(slices)) {
      for (const key of Object.keys(members)) owners.set(key, [...(owners.get(key) ?? []), slice]);
    }
    const shared = [...owners].filter(([, names]) => names.length > 1);
    expect(shared).toEqual([]);
  });

  it('make up the whole store: its fields start as initialShellFields and nothing else is in it', () => {
    const state = createShellStore().getState();
    const sliceKeys = Object.values(slices).flatMap((members) => Object.keys(members));
    expect(Object.keys(state).sort()).toEqual([...sliceKeys].sort());

    const fields = Object.fromEntries(Object.entries(state).filter(([, value]) => typeof value !== 'function'));
    expect(fields).toEqual(initialShellFields());
  });

  it('give each mount lists of its own', () => {
    const first = createShellStore().getState();
    const second = createShellStore().getState();
    for (const key of ['servers', 'users', 'channels', 'recentDms', 'friends', 'bookmarks'] as const) {
      expect(first[key]).not.toBe(second[key]);
    }
  });
});
