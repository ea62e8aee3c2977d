import { SwitchList, type SwitchRow } from './SettingSwitch';

const NOTIFICATION_SWITCHES: readonly SwitchRow[] = [
  { field: 'notify_dm', title: 'Direktnachrichten', description: 'Benachrichtigung bei neuen DMs' },
  { field: 'notify_mention', title: 'Erwähnungen', description: 'Benachrichtigung bei @Erwähnungen' },
  {
    field: 'notify_sound',
    title: 'Benachrichtigungston',
    description: 'Ton bei neuen Nachrichten (wird bei "Nicht stören" automatisch unterdrückt)',
  },
];

export function NotificationsTab() {
  return (
    <div className="settings-tab-body">
      <SwitchList rows={NOTIFICATION_SWITCHES} />
    </div>
  );
}
