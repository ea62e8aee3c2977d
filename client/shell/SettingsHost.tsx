// The user settings with the views of their tabs. Each feature brings the tab of its own settings; a tab
// joins the dialog with one entry here. Loaded on first opening, so the initial script does not carry it.
import { UserSettingsDialog, type SettingsTabContents } from '../settings/UserSettingsDialog';
import { VideoSettingsTab } from '../voice/VideoSettingsTab';

export const SETTINGS_TAB_CONTENTS: SettingsTabContents = {
  video: VideoSettingsTab,
};

export function SettingsHost({ onClose }: { onClose: () => void }) {
  return <UserSettingsDialog contents={SETTINGS_TAB_CONTENTS} onClose={onClose} />;
}
