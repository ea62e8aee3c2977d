import { useState } from 'react';
import type { NewPoll } from '../../core/records';
import { DialogFrame } from '../../shell/DialogFrame';

export const QUESTION_MAX = 300;
export const OPTION_MAX = 80;
export const MOST_OPTIONS = 10;
const FEWEST_OPTIONS = 2;

const DURATIONS: readonly { label: string; hours: number | null }[] = [
  { label: 'Kein Zeitlimit', hours: null },
  { label: '1 Stunde', hours: 1 },
  { label: '8 Stunden', hours: 8 },
  { label: '1 Tag', hours: 24 },
  { label: '3 Tage', hours: 72 },
  { label: '7 Tage', hours: 168 },
];

interface CreatePollDialogProps {
  /** Hands the poll to the shell; the dialog closes once this returns, unless it says false (nothing sent). */
  onCreate: (poll: NewPoll) => boolean | void | Promise<boolean | void>;
  onClose: () => void;
}

/** "📊 Umfrage erstellen": question, two to ten options, choice flags and a time limit. */
export function CreatePollDialog({ onCreate, onClose }: CreatePollDialogProps) {
  const [question, setQuestion] = useState('');
  const [options, setOptions] = useState(['', '']);
  const [allowMultiple, setAllowMultiple] = useState(false);
  const [anonymous, setAnonymous] = useState(false);
  const [durationHours, setDurationHours] = useState<number | null>(null);
  const [creating, setCreating] = useState(false);

  const filled = options.map((option) => option.trim()).filter((option) => option !== '');
  const ready = question.trim() !== '' && filled.length >= FEWEST_OPTIONS && !creating;

  async function create() {
    if (!ready) return;
    setCreating(true);
    let sent: boolean | void;
    try {
      sent = await onCreate({ question: question.trim(), options: filled, allowMultiple, anonymous, durationHours });
    } finally {
      setCreating(false);
    }
    if (sent !== false) onClose();
  }

  return (
    <DialogFrame label="📊 Umfrage erstellen" className="poll-dialog" onClose={onClose}>
      <h3 className="dialog-title">📊 Umfrage erstellen</h3>
      <label>
        Frage
        <input
          className="dialog-input"
          autoFocus
          value={question}
          placeholder="Was möchtest du fragen?"
          onChange={(event) => setQuestion(event.target.value.slice(0, QUESTION_MAX))}
        />
      </label>
      <div className="forward-section">Antwortmöglichkeiten</div>
      {options.map((option, index) => (
        <div key={index} className="poll-dialog-option">
          <input
            className="dialog-input"
            value={option}
            placeholder={`Option ${index + 1}`}
            onChange={(event) =>
              setOptions(options.map((entry, at) => (at === index ? event.target.value.slice(0, OPTION_MAX) : entry)))
            }
          />
          {options.length > FEWEST_OPTIONS ? (
            <button
              type="button"
              className="button-secondary"
              title="Entfernen"
              onClick={() => setOptions(options.filter((_, at) => at !== index))}
            >
              ✕
            </button>
          ) : null}
        </div>
      ))}
      {options.length < MOST_OPTIONS ? (
        <button type="button" className="button-secondary" onClick={() => setOptions([...options, ''])}>
          + Option hinzufügen
        </button>
      ) : null}
      <label className="poll-check-row">
        <input type="checkbox" checked={allowMultiple} onChange={(event) => setAllowMultiple(event.target.checked)} />
        Mehrfachauswahl erlauben
      </label>
      <label className="poll-check-row">
        <input type="checkbox" checked={anonymous} onChange={(event) => setAnonymous(event.target.checked)} />
        Anonyme Abstimmung
      </label>
      <label>
        Zeitlimit
        <select
          className="dialog-input"
          value={durationHours === null ? '' : String(durationHours)}
          onChange={(event) => setDurationHours(event.target.value === '' ? null : Number(event.target.value))}
        >
          {DURATIONS.map((duration) => (
            <option key={duration.label} value={duration.hours === null ? '' : String(duration.hours)}>
              {duration.label}
            </option>
          ))}
        </select>
      </label>
      <div className="dialog-buttons">
        <button type="button" className="button-secondary" onClick={onClose}>
          Abbrechen
        </button>
        <button type="button" className="button-primary" disabled={!ready} onClick={() => void create()}>
          Erstellen
        </button>
      </div>
    </DialogFrame>
  );
}
