// The settings tab of the media settings the user keeps between calls: camera, screen share and
// microphone. Only its save button stores them; a voice view that is already open keeps the settings
// it started with.
import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { BitrateLine, DeviceSelect, FrameRateButtons, PresetButtons } from './mediaControls';
import { listDevices, NO_DEVICES, type DeviceEntry, type DeviceLists } from './mediaDevices';
import { CAMERA_PRESETS, SCREEN_PRESETS } from './qualityPresets';
import { SettingsCameraPreview } from './SettingsCameraPreview';
import { loadVideoSettings, saveVideoSettings, withVideoDefaults, type StoredVideoSettings } from './videoSettings';
import './videoSettings.css';

/** How long the save button confirms a save. */
export const SAVED_NOTICE_MS = 2000;

type Settings = Required<StoredVideoSettings>;

function Section({ title, children }: { title: string; children: ReactNode }) {
  const id = useId();
  return (
    <section className="vs-section" aria-labelledby={id}>
      <h3 id={id}>{title}</h3>
      {children}
    </section>
  );
}

/** The warning under the screen presets that need a fast connection, or nothing. */
function screenWarning(quality: string): string | null {
  if (quality === '4k') return '⚠️ 4K erfordert eine schnelle Verbindung auf beiden Seiten';
  if (quality === '1440p') return '⚠️ 2K erfordert eine schnelle Verbindung auf beiden Seiten';
  return null;
}

/**
 * The devices of the page. Before the page may use a camera or microphone, browsers list each kind
 * once without an id; such an entry cannot be chosen and is left out.
 */
function useDevices(): [DeviceLists, () => void] {
  const [devices, setDevices] = useState<DeviceLists>(NO_DEVICES);
  const alive = useRef(true);
  const refresh = useCallback(() => {
    void listDevices(typeof navigator === 'undefined' ? undefined : navigator.mediaDevices).then((lists) => {
      const usable = (entries: DeviceEntry[]) => entries.filter((entry) => entry.deviceId !== '');
      if (alive.current) setDevices({ microphones: usable(lists.microphones), cameras: usable(lists.cameras) });
    });
  }, []);
  useEffect(() => {
    alive.current = true;
    refresh();
    return () => {
      alive.current = false;
    };
  }, [refresh]);
  return [devices, refresh];
}

export function VideoSettingsTab() {
  const [settings, setSettings] = useState<Settings>(() => withVideoDefaults(loadVideoSettings()));
  const [devices, refreshDevices] = useDevices();
  const [previewOn, setPreviewOn] = useState(false);
  const [saved, setSaved] = useState(false);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(savedTimer.current), []);

  const change = (fields: Partial<Settings>) => setSettings((current) => ({ ...current, ...fields }));

  function save() {
    saveVideoSettings(settings);
    setSaved(true);
    clearTimeout(savedTimer.current);
    savedTimer.current = setTimeout(() => setSaved(false), SAVED_NOTICE_MS);
  }

  const warning = screenWarning(settings.screenQuality);
  return (
    <div className="video-settings">
      <Section title="📷 Kamera">
        <DeviceSelect
          label="Kamera-Gerät"
          kindName="Kamera"
          devices={devices.cameras}
          value={settings.videoDevice}
          onChange={(videoDevice) => change({ videoDevice })}
        />
        <div className="vs-preview-row">
          <h4>Live-Vorschau</h4>
          <button
            type="button"
            aria-pressed={previewOn}
            className={`vs-toggle${previewOn ? ' active' : ''}`}
            onClick={() => setPreviewOn(!previewOn)}
          >
            {previewOn ? '● AN' : '○ AUS'}
          </button>
        </div>
        {previewOn ? (
          <SettingsCameraPreview
            videoDevice={settings.videoDevice}
            width={settings.camWidth}
            height={settings.camHeight}
            fps={settings.camFps}
            onCapture={refreshDevices}
          />
        ) : null}
        <h4>Auflösung</h4>
        <PresetButtons
          presets={CAMERA_PRESETS}
          chosen={settings.camQuality}
          onChoose={(preset) => change({ camQuality: preset.value, camWidth: preset.width, camHeight: preset.height })}
        />
        <h4>Framerate</h4>
        <FrameRateButtons chosen={settings.camFps} onChoose={(camFps) => change({ camFps })} />
        <BitrateLine width={settings.camWidth} height={settings.camHeight} fps={settings.camFps} />
      </Section>
      <Section title="🖥️ Screenshare">
        <h4>Auflösung</h4>
        <PresetButtons
          presets={SCREEN_PRESETS}
          chosen={settings.screenQuality}
          onChoose={(preset) =>
            change({ screenQuality: preset.value, screenWidth: preset.width, screenHeight: preset.height })
          }
        />
        <h4>Framerate</h4>
        <FrameRateButtons chosen={settings.screenFps} onChoose={(screenFps) => change({ screenFps })} />
        <BitrateLine width={settings.screenWidth} height={settings.screenHeight} fps={settings.screenFps} />
        {warning ? <p className="vs-warning">{warning}</p> : null}
      </Section>
      <Section title="🎤 Mikrofon">
        <DeviceSelect
          label="Eingabegerät"
          kindName="Mikrofon"
          devices={devices.microphones}
          value={settings.audioDevice}
          onChange={(audioDevice) => change({ audioDevice })}
        />
      </Section>
      <button type="button" className="button-primary" onClick={save}>
        {saved ? '✓ Gespeichert!' : 'Einstellungen speichern'}
      </button>
    </div>
  );
}
