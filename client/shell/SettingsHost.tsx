// The user settings with the views of their tabs. Each feature brings the tab of its own settings; a tab
// joins the dialog with one entry here. Loaded on first opening, so the initial script does not carry it.
import { AboutTab } from '../settings/AboutTab';
import { ActivityTab } from '../settings/ActivityTab';
import { AppearanceTab } from '../settings/AppearanceTab';
import { AudioTab } from '../settings/AudioTab';
import { DataProtectionTab } from '../settings/DataProtectionTab';
import { LayoutTab } from '../settings/LayoutTab';
import { NotificationsTab } from '../settings/NotificationsTab';
import { PrivacyTab } from '../settings/PrivacyTab';
import { ProfileTab } from '../settings/ProfileTab';
import { UserSettingsDialog, type SettingsTabContents } from '../settings/UserSettingsDialog';
import { ShopTab } from '../shop/ShopTab';
import { VideoSettingsTab } from '../voice/VideoSettingsTab';

export const SETTINGS_TAB_CONTENTS: SettingsTabContents = {
  profil: ProfileTab,
  audio: AudioTab,
  aktivitaet: ActivityTab,
  shop: ShopTab,
  privacy: PrivacyTab,
  video: VideoSettingsTab,
  benachrichtigungen: NotificationsTab,
  layout: LayoutTab,
  erscheinungsbild: AppearanceTab,
  datenschutz: DataProtectionTab,
  ueber: AboutTab,
};

export function SettingsHost({ onClose }: { onClose: () => void }) {
  return <UserSettingsDialog contents={SETTINGS_TAB_CONTENTS} onClose={onClose} />;
}
