// The user's layout preferences, kept as one JSON object in local storage. Signing out keeps them.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';

export const LAYOUT_KEY = 'kestrun_layout';

export type PanelPosition = 'left' | 'right' | 'hidden';
export type TopbarPosition = 'top' | 'bottom' | 'hidden';
export type FontSize = 'small' | 'normal' | 'large';
export type MessageSpacing = 'compact' | 'normal' | 'cozy';

export interface LayoutPreferences {
  sidebarPosition: PanelPosition;
  membersPosition: PanelPosition;
  topbarPosition: TopbarPosition;
  sidebarWidth: number;
  membersWidth: number;
  accentColor: string;
  fontSize: FontSize;
  compactMode: boolean;
  messageSpacing: MessageSpacing;
  showAvatars: boolean;
  roundedAvatars: boolean;
  glowEffects: boolean;
}

export const DEFAULT_LAYOUT: Readonly<LayoutPreferences> = {
  sidebarPosition: 'left',
  membersPosition: 'right',
  topbarPosition: 'top',
  sidebarWidth: 240,
  membersWidth: 240,
  accentColor: '#8b5cf6',
  fontSize: 'normal',
  compactMode: false,
  messageSpacing: 'normal',
  showAvatars: true,
  roundedAvatars: true,
  glowEffects: true,
};

export interface LayoutState extends LayoutPreferences {
  set: <K extends keyof LayoutPreferences>(field: K, value: LayoutPreferences[K]) => void;
  reset: () => void;
}

/** The defaults overlaid with the stored object; unreadable text gives the defaults alone. */
export function readLayout(storage: Storage): LayoutPreferences {
  let stored: unknown;
  try {
    stored = JSON.parse(storage.getItem(LAYOUT_KEY) ?? 'null');
  } catch {
    stored = null;
  }
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return { ...DEFAULT_LAYOUT };
  return { ...DEFAULT_LAYOUT, ...(stored as Partial<LayoutPreferences>) };
}

export function preferencesOf(state: LayoutPreferences): LayoutPreferences {
  const picked = {} as Record<string, unknown>;
  for (const key of Object.keys(DEFAULT_LAYOUT)) picked[key] = state[key as keyof LayoutPreferences];
  return picked as unknown as LayoutPreferences;
}

export function createLayoutStore(storage: Storage = localStorage): StoreApi<LayoutState> {
  function write(preferences: LayoutPreferences): void {
    try {
      storage.setItem(LAYOUT_KEY, JSON.stringify(preferences));
    } catch {
      // A full or refused storage keeps the preferences for this run only.
    }
  }

  return createStore<LayoutState>()((setState, get) => ({
    ...readLayout(storage),
    set(field, value) {
      setState({ [field]: value } as Partial<LayoutState>);
      write(preferencesOf(get()));
    },
    reset() {
      setState({ ...DEFAULT_LAYOUT });
      write({ ...DEFAULT_LAYOUT });
    },
  }));
}

export const layoutStore = createLayoutStore();

export function useLayoutStore<T>(selector: (state: LayoutState) => T): T {
  return useStore(layoutStore, selector);
}
