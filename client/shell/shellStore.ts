// The main shell's state hub: what the signed-in client has loaded, what is selected and which of the
// shell's menus, panels and dialogs are open. One store per mount of the shell; nothing of it outlives
// the mount. The features beside it (the chat) learn of every opened conversation through
// `onConversationOpen`. Each concern is a slice in store/; this file puts them together into one store.
import { createStore } from 'zustand/vanilla';
import { createDialogSlice, initialDialogFields } from './store/dialogSlice';
import { createGatewaySlice } from './store/gatewaySlice';
import { createListsSlice, initialListFields } from './store/listsSlice';
import { createOverlaySlice, initialOverlayFields } from './store/overlaySlice';
import { createSelectionSlice, initialSelectionFields } from './store/selectionSlice';
import { createServerActionsSlice } from './store/serverActionsSlice';
import type { ShellFields, ShellState, ShellStore } from './store/state';
import { createVoiceSlice, initialVoiceFields } from './store/voiceSlice';

export { SHELL_EVENTS } from './store/shellEvents';
export type { MenuAt, ShellFields, ShellOperations, ShellState, ShellStore } from './store/state';
export { NO_WEBRTC_TEXT } from './store/voiceSlice';

export function initialShellFields(): ShellFields {
  return {
    ...initialListFields(),
    ...initialSelectionFields(),
    ...initialVoiceFields(),
    ...initialOverlayFields(),
    ...initialDialogFields(),
  };
}

export function createShellStore(): ShellStore {
  return createStore<ShellState>()((set, get) => ({
    ...createListsSlice(set, get),
    ...createSelectionSlice(set, get),
    ...createVoiceSlice(set, get),
    ...createServerActionsSlice(set, get),
    ...createOverlaySlice(set, get),
    ...createDialogSlice(set, get),
    ...createGatewaySlice(set, get),
  }));
}
