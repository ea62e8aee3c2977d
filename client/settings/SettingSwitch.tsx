// A switch kept by the backend. A click flips it at once and sends that one field; a refused request
// keeps the flipped value on screen.
import { sounds } from '../core/sounds';
import { chooseSetting, useOpening, useOpeningState } from './settingsOpening';
import { changeUserSetting } from './settingsRequests';
import type { SwitchField } from './userSettings';

export interface SwitchRow {
  field: SwitchField;
  title: string;
  description: string;
}

interface SwitchLineProps {
  title: string;
  description: string;
  on: boolean;
  onFlip: () => void;
}

/** A titled switch row reading "AN" or "AUS"; what a flip changes is the caller's. */
export function SwitchLine({ title, description, on, onFlip }: SwitchLineProps) {
  return (
    <div className="settings-switch-row">
      <div>
        <div className="settings-switch-title">{title}</div>
        <div className="settings-hint">{description}</div>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={on}
        aria-label={title}
        className={`settings-switch-state${on ? ' on' : ''}`}
        onClick={onFlip}
      >
        {on ? 'AN' : 'AUS'}
      </button>
    </div>
  );
}

export function SettingSwitch({ field, title, description }: SwitchRow) {
  const opening = useOpening();
  const on = useOpeningState((state) => state.settings[field]);

  const flip = () => {
    const next = !opening.store.getState().settings[field];
    chooseSetting(opening, field, next);
    // The UI sounds follow the switch at once, whatever the backend answers.
    if (field === 'notify_sound') sounds.setSoundGate(next);
    changeUserSetting(field, next).catch(() => undefined);
  };

  return <SwitchLine title={title} description={description} on={on} onFlip={flip} />;
}

export function SwitchList({ rows }: { rows: readonly SwitchRow[] }) {
  return (
    <div className="settings-switches">
      {rows.map((row) => (
        <SettingSwitch key={row.field} {...row} />
      ))}
    </div>
  );
}
