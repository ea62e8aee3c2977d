// Every tab the settings dialog can hold, in the order of its tab list. The dialog lists those whose
// content is given to it.

export type SettingsGroup = 'Account' | 'App';

export interface SettingsTab {
  id: string;
  label: string;
  group: SettingsGroup;
}

export const SETTINGS_GROUPS: readonly SettingsGroup[] = ['Account', 'App'];

export const SETTINGS_TABS = [
  { id: 'profil', label: '👤 Profil', group: 'Account' },
  { id: 'audio', label: '🎤 Audio', group: 'Account' },
  { id: 'aktivitaet', label: '🎮 Aktivität', group: 'Account' },
  { id: 'shop', label: '🛍️ Shop', group: 'Account' },
  { id: 'privacy', label: '🔒 Privatsphäre', group: 'Account' },
  { id: 'video', label: '📷 Video & Stream', group: 'Account' },
  { id: 'benachrichtigungen', label: '🔔 Benachrichtigungen', group: 'Account' },
  { id: 'layout', label: '🗂️ Layout', group: 'App' },
  { id: 'erscheinungsbild', label: '🎨 Erscheinungsbild', group: 'App' },
  { id: 'datenschutz', label: '🔒 Datenschutz', group: 'App' },
  { id: 'ueber', label: 'ℹ️ Über Kestrun', group: 'App' },
] as const satisfies readonly SettingsTab[];

export type SettingsTabId = (typeof SETTINGS_TABS)[number]['id'];

/** The tab the dialog opens on. */
export const FIRST_SETTINGS_TAB: SettingsTabId = 'profil';
