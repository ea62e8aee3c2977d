// The controls that the stored video settings and a running call's stream settings share: resolution
// presets, frame rates, the automatic bitrate line and the device choice.
import { deviceLabel, type DeviceEntry } from './mediaDevices';
import { autoBitrateKbps, FRAME_RATES, type QualityPreset } from './qualityPresets';
import './videoSettings.css';

export function PresetButtons(props: {
  presets: readonly QualityPreset[];
  chosen: string;
  onChoose: (preset: QualityPreset) => void;
}) {
  return (
    <div className="vs-preset-grid">
      {props.presets.map((preset) => (
        <button
          key={preset.value}
          type="button"
          aria-pressed={preset.value === props.chosen}
          className={`vs-option${preset.value === props.chosen ? ' active' : ''}`}
          onClick={() => props.onChoose(preset)}
        >
          <span>{preset.label}</span> <small>{preset.sub}</small>
        </button>
      ))}
    </div>
  );
}

export function FrameRateButtons(props: { chosen: number; onChoose: (fps: number) => void }) {
  return (
    <div className="vs-fps-row">
      {FRAME_RATES.map((fps) => (
        <button
          key={fps}
          type="button"
          aria-pressed={fps === props.chosen}
          className={`vs-option${fps === props.chosen ? ' active' : ''}`}
          onClick={() => props.onChoose(fps)}
        >
          {fps} FPS
        </button>
      ))}
    </div>
  );
}

export function BitrateLine({
  width,
  height,
  fps,
}: {
  width?: number | undefined;
  height?: number | undefined;
  fps: number;
}) {
  const kbps = autoBitrateKbps(width, height, fps);
  return <p className="vs-bitrate">{`Automatische Bitrate: ${kbps.toLocaleString('de-DE')} kbps`}</p>;
}

export function DeviceSelect(props: {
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
