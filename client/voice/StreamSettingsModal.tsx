// The media settings of a running call: camera and screen resolution and frame rate, and the devices.
// Applied only by its apply button; the values hold for this voice view and are not stored.
import { useState } from 'react';
import { DialogFrame } from '../shell/DialogFrame';
import { CameraPreview } from './CameraPreview';
import { BitrateLine, DeviceSelect, FrameRateButtons, PresetButtons } from './mediaControls';
import type { DeviceLists } from './mediaDevices';
import { CAMERA_PRESETS, SCREEN_PRESETS } from './qualityPresets';
import type { VoiceSettings } from './voiceTypes';
import './videoSettings.css';

export interface StreamSettingsModalProps {
  settings: VoiceSettings;
  devices: DeviceLists;
  onApply: (settings: VoiceSettings) => void;
  onClose: () => void;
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
        <PresetButtons
          presets={CAMERA_PRESETS}
          chosen={camQuality}
          onChoose={(preset) => setCamQuality(preset.value)}
        />
        {camQuality === '4k' ? (
          <p className="vs-warning">⚠️ 4K erfordert kompatible Kamera und schnelle Verbindung</p>
        ) : null}
        <h4>Framerate</h4>
        <FrameRateButtons chosen={camFps} onChoose={setCamFps} />
        <BitrateLine width={camPreset?.width} height={camPreset?.height} fps={camFps} />
      </section>
      <section className="vs-section">
        <h3>🖥️ Screenshare</h3>
        <h4>Auflösung</h4>
        <PresetButtons
          presets={SCREEN_PRESETS}
          chosen={screenQuality}
          onChoose={(preset) => setScreenQuality(preset.value)}
        />
        {screenQuality === '4k' || screenQuality === '1440p' ? (
          <p className="vs-warning">
            {`⚠️ ${screenQuality === '4k' ? '4K' : '2K'} erfordert eine schnelle Verbindung auf beiden Seiten`}
          </p>
        ) : null}
        <h4>Framerate</h4>
        <FrameRateButtons chosen={screenFps} onChoose={setScreenFps} />
        <BitrateLine width={screenPreset?.width} height={screenPreset?.height} fps={screenFps} />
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
