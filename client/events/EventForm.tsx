// The creation form of the events view. Its fields live in the view, so closing the form keeps them.
import type { Channel } from '../core/records';

export interface EventFields {
  name: string;
  description: string;
  /** Local date-time texts as the inputs hold them. */
  start_time: string;
  end_time: string;
  /** Empty for "Kein Kanal". */
  channel_id: string;
}

export const EMPTY_FIELDS: EventFields = { name: '', description: '', start_time: '', end_time: '', channel_id: '' };

interface EventFormProps {
  fields: EventFields;
  /** The server's text channels. */
  channels: readonly Channel[];
  onChange: (fields: EventFields) => void;
  onCreate: () => void;
  onCancel: () => void;
}

export function EventForm({ fields, channels, onChange, onCreate, onCancel }: EventFormProps) {
  const set = (field: keyof EventFields) => (event: { target: { value: string } }) =>
    onChange({ ...fields, [field]: event.target.value });
  return (
    <form
      className="events-form"
      aria-label="Event erstellen"
      onSubmit={(event) => {
        event.preventDefault();
        onCreate();
      }}
    >
      <div className="events-form-grid">
        <label className="events-field">
          Name *
          <input className="dialog-input" value={fields.name} placeholder="Event-Name" onChange={set('name')} />
        </label>
        <label className="events-field">
          Kanal
          <select className="dialog-input" value={fields.channel_id} onChange={set('channel_id')}>
            <option value="">Kein Kanal</option>
            {channels.map((channel) => (
              <option key={channel.id} value={channel.id}>
                #{channel.name}
              </option>
            ))}
          </select>
        </label>
        <label className="events-field">
          Start *
          <input
            className="dialog-input"
            type="datetime-local"
            value={fields.start_time}
            onChange={set('start_time')}
          />
        </label>
        <label className="events-field">
          Ende
          <input className="dialog-input" type="datetime-local" value={fields.end_time} onChange={set('end_time')} />
        </label>
      </div>
      <label className="events-field">
        Beschreibung
        <textarea
          className="dialog-input"
          rows={2}
          value={fields.description}
          placeholder="Worum geht es bei diesem Event?"
          onChange={set('description')}
        />
      </label>
      <div className="events-form-buttons">
        <button type="submit" className="button-primary">
          Erstellen
        </button>
        <button type="button" className="button-secondary" onClick={onCancel}>
          Abbrechen
        </button>
      </div>
    </form>
  );
}
