// Microphone and speaker choices and volumes. They hold while the dialog is open and reach no call; the
// voice session keeps its own devices.
import { deviceName, type AudioDevice } from './audioDevices';
import { SettingsField, SettingsSection } from './SettingsField';
import { useDraft, useOpeningState } from './settingsOpening';

interface AudioDraft {
  microphone: string;
  speaker: string;
  outputVolume: number;
  inputVolume: number;
}

const PROCESSING = [
  ['Echo-Unterdrückung', 'Verhindert Echo bei Lautsprechern'],
  ['Rauschunterdrückung', 'Filtert Hintergrundgeräusche'],
  ['Automatische Verstärkung', 'Passt Mikrofonlautstärke automatisch an'],
] as const;

function DeviceChoice(props: {
  title: string;
  devices: AudioDevice[];
  fallback: string;
  value: string;
  onChange: (deviceId: string) => void;
}) {
  return (
    <SettingsField title={props.title}>
      <select className="settings-input" value={props.value} onChange={(event) => props.onChange(event.target.value)}>
        <option value="">Standard</option>
        {props.devices.map((device) => (
          <option key={device.deviceId} value={device.deviceId}>
            {deviceName(device, props.fallback)}
          </option>
        ))}
      </select>
    </SettingsField>
  );
}

function Volume({ title, value, onChange }: { title: string; value: number; onChange: (value: number) => void }) {
  return (
    <label className="settings-field">
      <span className="settings-label">
        {title}
        {value}%
      </span>
      <input
        type="range"
        min={0}
        max={100}
        value={value}
        aria-label={title.replace(/: $/, '')}
        onChange={(event) => onChange(Number(event.target.value))}
      />
    </label>
  );
}

export function AudioTab() {
  const devices = useOpeningState((state) => state.devices);
  const [draft, setDraft] = useDraft<AudioDraft>('audio', () => ({
    microphone: '',
    speaker: '',
    outputVolume: 100,
    inputVolume: 100,
  }));
  const change = (fields: Partial<AudioDraft>) => setDraft((current) => ({ ...current, ...fields }));

  return (
    <div className="settings-tab-body">
      <DeviceChoice
        title="Eingabegerät (Mikrofon)"
        devices={devices.microphones}
        fallback="Mikrofon"
        value={draft.microphone}
        onChange={(microphone) => change({ microphone })}
      />
      <DeviceChoice
        title="Ausgabegerät (Lautsprecher)"
        devices={devices.speakers}
        fallback="Lautsprecher"
        value={draft.speaker}
        onChange={(speaker) => change({ speaker })}
      />
      <Volume
        title="Ausgabelautstärke: "
        value={draft.outputVolume}
        onChange={(outputVolume) => change({ outputVolume })}
      />
      <Volume
        title="Eingabelautstärke: "
        value={draft.inputVolume}
        onChange={(inputVolume) => change({ inputVolume })}
      />
      <SettingsSection title="Audio-Verarbeitung">
        {PROCESSING.map(([title, description]) => (
          <FixedRow key={title} title={title} description={description} />
        ))}
      </SettingsSection>
    </div>
  );
}

/** A setting that is always on and has no control. */
export function FixedRow({ title, description }: { title: string; description: string }) {
  return (
    <div className="settings-switch-row">
      <div>
        <div className="settings-switch-title">{title}</div>
        <div className="settings-hint">{description}</div>
      </div>
      <span className="settings-switch-state on">AN</span>
    </div>
  );
}
