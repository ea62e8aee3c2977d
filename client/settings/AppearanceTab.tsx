import { FixedRow } from './AudioTab';
import { useOpening } from './settingsOpening';

export function AppearanceTab() {
  const { openTab } = useOpening();
  return (
    <div className="settings-tab-body">
      <div className="settings-info-box">
        <h3 className="settings-section-title">🗂️ Layout & Design</h3>
        <p>
          Alle Design-Einstellungen wie Akzentfarbe, Panel-Anordnung, Schriftgröße und mehr findest du jetzt im neuen
          Layout-Tab.
        </p>
        <button type="button" className="button-primary" onClick={() => openTab('layout')}>
          → Zum Layout-Tab
        </button>
      </div>
      <FixedRow title="Dark Mode" description="Immer aktiv – weil hell schmerzt 😄" />
    </div>
  );
}
