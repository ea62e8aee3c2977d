import { hostBridge } from '../core/hostBridge';
import { useOpeningState } from './settingsOpening';

export function AboutTab() {
  const hostVersion = useOpeningState((state) => state.hostVersion);
  // Inside the host the line waits for its answer rather than showing "Web" for a moment.
  const version = hostBridge() ? (hostVersion ?? '') : 'Web';
  return (
    <div className="settings-tab-body about-tab">
      <div className="about-logo">KESTRUN</div>
      <p className="about-version">Version {version} – Early Access</p>
      <p className="about-description">
        Kestrun ist ein Chat für deine Community, den du selbst betreibst: Server mit Text-, Sprach- und Forenkanälen,
        Direktnachrichten und Bildschirmübertragung – deine Nachrichten bleiben auf deinem eigenen Server.
      </p>
    </div>
  );
}
