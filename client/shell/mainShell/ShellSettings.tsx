import { Suspense } from 'react';
import { useStore } from 'zustand';
import { lazyView } from '../../core/lazyView';
import type { ShellStore } from '../shellStore';

// The settings and their tabs come with their first opening.
const SettingsHost = lazyView(() => import('../SettingsHost'), 'SettingsHost');

/** The user's settings while open. */
export function ShellSettings({ shell: store }: { shell: ShellStore }) {
  const open = useStore(store, (state) => state.settingsOpen);
  if (!open) return null;
  return (
    <Suspense fallback={null}>
      <SettingsHost onClose={() => store.getState().closeSettings()} />
    </Suspense>
  );
}
