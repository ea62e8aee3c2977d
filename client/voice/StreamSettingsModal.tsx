// The media settings of a running call: camera and screen resolution and frame rate, and the devices.
// Applied only by its apply button; the values hold for this voice view and are not stored.
import { useState } from 'react';
import { DialogFrame } from '../shell/DialogFrame';
import { CameraPreview } from './CameraPreview';
import { deviceLabel, type DeviceEntry, type DeviceLists } from './mediaDevices';
import { autoBitrateKbps, CAMERA_PRESETS, FRAME_RATES, SCREEN_PRESETS, type QualityPreset } from './qualityPresets';
import type { VoiceSettings } from './voiceTypes';

export interface StreamSettingsModalProps {
  settings: VoiceSettings;
  devices: DeviceLists;
  onApply: (settings: VoiceSettings) => void;
  onClose: () => void;
}

function bitrateLine(preset: QualityPreset | undefined, fps: number): string {
  const kbps = autoBitrateKbps(preset?.width, preset?.height, fps);
  return `Automatische Bitrate: ${kbps.toLocaleString('de-DE')} kbps`;
}

function PresetButtons(props: {
  presets: readonly QualityPreset[];
  chosen: string;
  onChoose: (value: string) => void;
}) {
  return (
    <div className="vs-preset-grid">
      {props.presets.map((preset) => (
        <button
          key={preset.value}
          type="button"
          className={`vs-option${preset.value === props.chosen ? ' active' : ''}`}
          onClick={() => props.onChoose(preset.value)}
        >
          <span>{preset.label}</span>
          <small>{preset.sub}</small>
        </button>
      ))}
    </div>
  );
}

function FrameRateButtons(props: { chosen: number; onChoose: (fps: number) => void }) {
  return (
    <div className="vs-fps-row">
      {FRAME_RATES.map((fps) => (
        <button
          key={fps}
          type="button"
          className={`vs-option${fps === props.chosen ? ' active' : ''}`}
          onClick={() => props.onChoose(fps)}
        >
          {fps} FPS
        </button>
      ))}
    </div>
  );
}

function DeviceSelect(props: {
  label: string;
  kindName: 'Mikrofon' | 'Kamera';
  devices: DeviceEntry[];
  value: string;
  onChange: (deviceId: string) => void;
}) {
  return (
    <label className="vs-field">
      <span>{props.label}</span>
      <select value={props.value} onChange={(event) => props.onChange(event.currentTarget.value)}>
        <option value="">Standard</option>
        {props.devices.map((device) => (
          <option key={device.deviceId} value={device.deviceId}>
            {deviceLabel(device, props.kindName)}
          </option>
        ))}
      </select>
    </label>
  );
}

export function StreamSettingsModal({ settings, devices, onApply, onClose }: StreamSettingsModalProps) {
  const [screenQuality, setScreenQuality] = useState(settings.quality?.value || '1080p');
  const [screenFps, setScreenFps] = useState(settings.fps || 30);
  const [camQuality, setCamQuality] = useState(settings.camQuality || '1080p');
  const [camFps, setCamFps] = useState(settings.camFps || 30);
  const [audioDevice, setAudioDevice] = useState(settings.audioDevice || '');
  const [videoDevice, setVideoDevice] = useState(settings.videoDevice || '');
  const [previewOn, setPreviewOn] = useState(false);
  const camPreset = CAMERA_PRESETS.find((preset) => preset.value === camQuality);
  const screenPreset = SCREEN_PRESETS.find((preset) => preset.value === screenQuality);

  function apply() {
    const screen = screenPreset ?? SCREEN_PRESETS[2];
    onApply({
      ...(screen ? { quality: { ...screen } } : {}),
      fps: Number(screenFps),
      camQuality,
      camWidth: camPreset?.width ?? 1280,
      camHeight: camPreset?.height ?? 720,
      camFps: Number(camFps),
      audioDevice,
      videoDevice,
    });
  }

  return (
    <DialogFrame label="Voice & Stream Einstellungen" className="vs-modal" onClose={onClose}>
      <div className="vs-title">
        <h2>⚙️ Voice & Stream Einstellungen</h2>
        <button type="button" className="icon-button" aria-label="Schließen" onClick={onClose}>
          ✕
        </button>
      </div>
      <section className="vs-section">
        <h3>📷 Kamera</h3>
        <DeviceSelect
          label="Kamera-Gerät"
          kindName="Kamera"
          devices={devices.cameras}
          value={videoDevice}
          onChange={setVideoDevice}
        />
        <div className="vs-field">
          <span>Live-Vorschau</span>
          <button
            type="button"
            className={`vs-option${previewOn ? ' active' : ''}`}
            aria-pressed={previewOn}
            onClick={() => setPreviewOn(!previewOn)}
          >
            {previewOn ? '● AN' : '○ AUS'}
          </button>
        </div>
        {previewOn ? (
          <CameraPreview
            deviceId={videoDevice}
            width={camPreset?.width ?? 1280}
            height={camPreset?.height ?? 720}
            fps={Number(camFps) || 30}
          />
        ) : null}
        <h4>Auflösung</h4>
        <PresetButtons presets={CAMERA_PRESETS} chosen={camQuality} onChoose={setCamQuality} />
        {camQuality === '4k' ? (
          <p className="vs-warning">⚠️ 4K erfordert kompatible Kamera und schnelle Verbindung</p>
        ) : null}
        <h4>Framerate</h4>
        <FrameRateButtons chosen={camFps} onChoose={setCamFps} />
        <p className="vs-bitrate">{bitrateLine(camPreset, camFps)}</p>
      </section>
      <section className="vs-section">
        <h3>🖥️ Screenshare</h3>
        <h4>Auflösung</h4>
        <PresetButtons presets={SCREEN_PRESETS} chosen={screenQuality} onChoose={setScreenQuality} />
        {screenQuality === '4k' || screenQuality === '1440p' ? (
          <p className="vs-warning">
            {`⚠️ ${screenQuality === '4k' ? '4K' : '2K'} erfordert eine schnelle Verbindung auf beiden Seiten`}
          </p>
        ) : null}
        <h4>Framerate</h4>
        <FrameRateButtons chosen={screenFps} onChoose={setScreenFps} />
        <p className="vs-bitrate">{bitrateLine(screenPreset, screenFps)}</p>
      </section>
      <section className="vs-section">
        <h3>🎤 Audio</h3>
        <DeviceSelect
          label="Mikrofon"
          kindName="Mikrofon"
          devices={devices.microphones}
          value={audioDevice}
          onChange={setAudioDevice}
        />
      </section>
      <button type="button" className="button-primary" onClick={apply}>
        ✓ Übernehmen
      </button>
    </DialogFrame>
  );
}
