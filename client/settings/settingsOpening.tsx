// What one opening of the settings dialog shares between its tabs: the user as it was at opening, the
// backend's switches, the audio devices, the host's version and the tabs' unsaved input. Switching tabs
// keeps the input; closing the dialog discards it with the opening.
import {
  createContext,
  useContext,
  useEffect,
  useState,
  type Dispatch,
  type ReactNode,
  type SetStateAction,
} from 'react';
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { hostBridge } from '../core/hostBridge';
import type { User } from '../core/records';
import { sessionStore, storeOwnUser } from '../core/sessionStore';
import { listAudioDevices, NO_AUDIO_DEVICES, type AudioDevices } from './audioDevices';
import { fetchOwnUser, fetchUserSettings } from './settingsRequests';
import type { SettingsTabId } from './settingsTabs';
import { DEFAULT_USER_SETTINGS, withSettingsDefaults, type UserSettings } from './userSettings';

export interface OpeningState {
  settings: UserSettings;
  devices: AudioDevices;
  /** The desktop host's version; null in a browser or before the host answered. */
  hostVersion: string | null;
}

export interface SettingsOpening {
  /** The signed-in user when the dialog opened; the profile fields start from it. */
  openedUser: User | null;
  store: StoreApi<OpeningState>;
  drafts: Map<string, unknown>;
  /** The switches the user changed in this opening; a later answer of the first load leaves them as chosen. */
  changedSettings: Set<keyof UserSettings>;
  openTab: (id: SettingsTabId) => void;
  loaded: boolean;
}

export function createOpening(openTab: (id: SettingsTabId) => void): SettingsOpening {
  return {
    openedUser: sessionStore.getState().user,
    store: createStore<OpeningState>()(() => ({
      settings: { ...DEFAULT_USER_SETTINGS },
      devices: NO_AUDIO_DEVICES,
      hostVersion: null,
    })),
    drafts: new Map(),
    changedSettings: new Set(),
    openTab,
    loaded: false,
  };
}

export { storeOwnUser };

/** Shows one switch's new value at once and marks it as the user's, for the load still under way. */
export function chooseSetting<K extends keyof UserSettings>(
  opening: SettingsOpening,
  field: K,
  value: UserSettings[K],
): void {
  opening.changedSettings.add(field);
  opening.store.setState((state) => ({ settings: { ...state.settings, [field]: value } }));
}

/**
 * The loaded settings with the user's choices of this opening over them: the load may have been read before
 * a flip was saved, and must not flip it back on screen.
 */
function keptChanges(loaded: UserSettings, shown: UserSettings, changed: Set<keyof UserSettings>): UserSettings {
  const settings = { ...loaded };
  for (const field of changed) Object.assign(settings, { [field]: shown[field] });
  return settings;
}

/** The loads of a fresh opening. Every failure leaves its part at its starting value. */
export function loadOpening(opening: SettingsOpening): void {
  // A development double mount runs the effect twice; one opening loads once.
  if (opening.loaded) return;
  opening.loaded = true;
  const { store } = opening;
  fetchOwnUser().then(storeOwnUser, () => undefined);
  fetchUserSettings().then(
    (answer) =>
      store.setState((state) => ({
        settings: keptChanges(withSettingsDefaults(answer), state.settings, opening.changedSettings),
      })),
    () => undefined,
  );
  hostBridge()
    ?.version()
    .then(
      (hostVersion) => store.setState({ hostVersion }),
      () => undefined,
    );
  void listAudioDevices(typeof navigator === 'undefined' ? undefined : navigator.mediaDevices).then((devices) =>
    store.setState({ devices }),
  );
}

const OpeningContext = createContext<SettingsOpening | null>(null);

export function OpeningProvider({ opening, children }: { opening: SettingsOpening; children: ReactNode }) {
  return <OpeningContext.Provider value={opening}>{children}</OpeningContext.Provider>;
}

export function useOpening(): SettingsOpening {
  const opening = useContext(OpeningContext);
  if (!opening) throw new Error('A settings tab is shown only inside the settings dialog.');
  return opening;
}

export function useOpeningState<T>(selector: (state: OpeningState) => T): T {
  return useStore(useOpening().store, selector);
}

/** Like `useState`, but the value outlives a switch to another tab until the dialog closes. */
export function useDraft<T>(key: string, initial: () => T): [T, Dispatch<SetStateAction<T>>] {
  const { drafts } = useOpening();
  const [value, setValue] = useState<T>(() => (drafts.has(key) ? (drafts.get(key) as T) : initial()));
  useEffect(() => {
    drafts.set(key, value);
  }, [drafts, key, value]);
  return [value, setValue];
}
