import { SwitchList, type SwitchRow } from './SettingSwitch';

const DATA_PROTECTION_SWITCHES: readonly SwitchRow[] = [
  { field: 'show_online_status', title: 'Online-Status anzeigen', description: 'Anderen anzeigen ob du online bist' },
  { field: 'read_receipts', title: 'Lesebestätigungen', description: 'Anzeigen ob du Nachrichten gelesen hast' },
];

export function DataProtectionTab() {
  return (
    <div className="settings-tab-body">
      <div className="settings-info-box">
        <h3 className="settings-section-title">🔒 Datenschutz bei Kestrun</h3>
        <p>Kestrun speichert nur die Daten die für den Betrieb notwendig sind:</p>
        <ul>
          <li>Username und Email (für Login)</li>
          <li>Nachrichten (auf deinem eigenen Server gespeichert)</li>
          <li>Avatar (optional)</li>
        </ul>
        <p>Wir verkaufen keine Daten. Kein Tracking. Keine Werbung.</p>
      </div>
      <SwitchList rows={DATA_PROTECTION_SWITCHES} />
    </div>
  );
}
