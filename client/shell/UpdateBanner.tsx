import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { hostBridge, type HostBridge, type UnlistenFn } from '../core/hostBridge';

const pillStyle: CSSProperties = {
  position: 'fixed',
  bottom: 16,
  right: 16,
  zIndex: 999,
  display: 'flex',
  alignItems: 'center',
  gap: 8,
  padding: '10px 18px',
  border: 'none',
  borderRadius: 100,
  background: 'linear-gradient(135deg, #a855f7, #ec4899)',
  color: 'white',
  fontSize: 13,
  fontWeight: 700,
  boxShadow: '0 4px 16px rgba(168,85,247,0.4)',
  cursor: 'pointer',
  userSelect: 'none',
};

/**
 * Shows that the host has downloaded an update and installs it on click. Only inside the desktop host;
 * mounted once above the routes so it shows on every view.
 */
export function UpdateBanner() {
  const [bridge] = useState(hostBridge);
  return bridge ? <HostUpdateBanner bridge={bridge} /> : null;
}

function HostUpdateBanner({ bridge }: { bridge: HostBridge }) {
  const [version, setVersion] = useState<string | null>(null);
  const [installing, setInstalling] = useState(false);
  // A ref, not state, so that a second click in the same frame already sees the running installation.
  const installingNow = useRef(false);

  useEffect(() => {
    let mounted = true;
    const unlisteners: UnlistenFn[] = [];
    const keep = (registration: Promise<UnlistenFn>) => {
      void registration.then((unlisten) => (mounted ? unlisteners.push(unlisten) : unlisten()));
    };
    keep(bridge.listen<string>('update-ready', (event) => setVersion(event.payload)));
    keep(bridge.listen('update-error', () => setVersion(null)));
    return () => {
      mounted = false;
      unlisteners.forEach((unlisten) => unlisten());
    };
  }, [bridge]);

  if (version === null) return null;

  const install = () => {
    if (installingNow.current) return;
    installingNow.current = true;
    setInstalling(true);
    // On success the host ends and the installer starts the new version; a rejection is not shown.
    bridge.invoke('install_pending_update').catch(() => {
      installingNow.current = false;
      setInstalling(false);
    });
  };

  return (
    <button
      type="button"
      className="update-banner"
      style={pillStyle}
      title={`Kestrun ${version} ist bereit – klicken zum Neustart`}
      onClick={install}
    >
      {installing ? '🔄 Installiere...' : `✨ Update bereit (v${version})`}
    </button>
  );
}
