// The user settings: a tab list grouped by "Account" and "App" beside the open tab's content. Each tab's
// view comes from the feature that owns its settings; the dialog lists only the tabs it is given.
import { useEffect, useState, type ComponentType } from 'react';
import { sessionStore } from '../core/sessionStore';
import { DialogFrame } from '../shell/DialogFrame';
import { createOpening, loadOpening, OpeningProvider } from './settingsOpening';
import { FIRST_SETTINGS_TAB, SETTINGS_GROUPS, SETTINGS_TABS, type SettingsTabId } from './settingsTabs';
import './settings.css';

/** The view of each tab that has one. */
export type SettingsTabContents = Partial<Record<SettingsTabId, ComponentType>>;

export interface UserSettingsDialogProps {
  contents: SettingsTabContents;
  onClose: () => void;
}

export function UserSettingsDialog({ contents, onClose }: UserSettingsDialogProps) {
  const listed = SETTINGS_TABS.filter((tab) => contents[tab.id]);
  // Every opening starts on the first tab, or on the first one listed while that has no view yet.
  const [openId, setOpenId] = useState<SettingsTabId | undefined>(
    () => listed.find((tab) => tab.id === FIRST_SETTINGS_TAB)?.id ?? listed[0]?.id,
  );
  const [opening] = useState(() => createOpening(setOpenId));
  useEffect(() => loadOpening(opening), [opening]);
  const open = listed.find((tab) => tab.id === openId);
  const Content = open ? contents[open.id] : undefined;

  return (
    <DialogFrame label="Einstellungen" className="settings-dialog" onClose={onClose}>
      <nav className="settings-nav">
        {SETTINGS_GROUPS.map((group) => {
          const tabs = listed.filter((tab) => tab.group === group);
          if (tabs.length === 0) return null;
          return (
            <div key={group} className="settings-group">
              <h3 className="settings-group-name">{group}</h3>
              <div role="tablist" aria-label={group} aria-orientation="vertical">
                {tabs.map((tab) => (
                  <button
                    key={tab.id}
                    type="button"
                    role="tab"
                    aria-selected={tab.id === open?.id}
                    className={`settings-tab${tab.id === open?.id ? ' active' : ''}`}
                    onClick={() => setOpenId(tab.id)}
                  >
                    {tab.label}
                  </button>
                ))}
              </div>
            </div>
          );
        })}
        <div className="settings-group">
          <h3 className="settings-group-name">Danger</h3>
          <button type="button" className="settings-tab danger" onClick={() => sessionStore.getState().logout()}>
            🚪 Ausloggen
          </button>
        </div>
      </nav>
      <section className="settings-content" role="tabpanel" aria-label={open?.label}>
        <header className="settings-header">
          <h2>{open?.label}</h2>
          <button type="button" className="icon-button" aria-label="Schließen" onClick={onClose}>
            ✕
          </button>
        </header>
        <div className="settings-body">
          <OpeningProvider opening={opening}>{Content ? <Content /> : null}</OpeningProvider>
        </div>
      </section>
    </DialogFrame>
  );
}
