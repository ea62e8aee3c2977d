// Every tab the server settings can hold, in the order of the tab list. The dialog's own tabs are
// always listed; the others only when a view for them is given.

export interface ServerSettingsTab {
  id: string;
  label: string;
}

export const SERVER_SETTINGS_TABS = [
  { id: 'overview', label: '⚙️ Übersicht' },
  { id: 'roles', label: '🎭 Rollen' },
  { id: 'members', label: '👥 Mitglieder' },
  { id: 'categories', label: '📁 Kategorien' },
  { id: 'channels_perms', label: '🔒 Kanal-Rechte' },
  { id: 'webhooks', label: '🔗 Webhooks' },
  { id: 'invites', label: '📨 Einladungen' },
  { id: 'visibility', label: '🌐 Sichtbarkeit' },
  { id: 'bans', label: '🔨 Bans' },
  { id: 'audit', label: '📋 Audit-Log' },
  { id: 'emojis', label: '😀 Emojis' },
  { id: 'stickers', label: '🎭 Sticker' },
  { id: 'reaction-roles', label: '🎟️ Reaktionsrollen' },
  { id: 'automod', label: '🛡️ AutoMod' },
  { id: 'danger', label: '☠️ Gefahrenzone' },
] as const satisfies readonly ServerSettingsTab[];

export type ServerSettingsTabEntry = (typeof SERVER_SETTINGS_TABS)[number];
export type ServerSettingsTabId = ServerSettingsTabEntry['id'];

/** The tabs the dialog fills itself. */
export const OWN_SERVER_SETTINGS_TABS = [
  'overview',
  'roles',
  'members',
  'categories',
  'invites',
  'visibility',
  'bans',
  'danger',
] as const satisfies readonly ServerSettingsTabId[];

export type OwnServerSettingsTabId = (typeof OWN_SERVER_SETTINGS_TABS)[number];

/** The tabs whose views other features give to the dialog. */
export type ContributedServerSettingsTabId = Exclude<ServerSettingsTabId, OwnServerSettingsTabId>;

/** The tab the dialog opens on. */
export const FIRST_SERVER_SETTINGS_TAB: ServerSettingsTabId = 'overview';

export function isOwnServerSettingsTab(id: ServerSettingsTabId): id is OwnServerSettingsTabId {
  return (OWN_SERVER_SETTINGS_TABS as readonly string[]).includes(id);
}

/** The listed tabs in order: the dialog's own, and each other one that has a view. */
export function listedServerSettingsTabs(
  hasView: (id: ContributedServerSettingsTabId) => boolean,
): ServerSettingsTabEntry[] {
  return SERVER_SETTINGS_TABS.filter((tab) => isOwnServerSettingsTab(tab.id) || hasView(tab.id));
}
