// The status line under the name: an emoji, a short text and how long it stays.
import { errorText } from '../core/errorText';
import { EmojiPicker } from '../shell/EmojiPicker';
import { showToast } from '../shell/toasts';
import { STATUS_EXPIRIES, type ExpiryChoice } from './profileChoices';
import { storeOwnUser, useDraft, useOpening } from './settingsOpening';
import { changeOwnUser } from './settingsRequests';
import { saveLabel, useSaveNotice } from './useSaveNotice';

interface StatusLineDraft {
  emoji: string;
  text: string;
  /** Starts at "never" at every opening. */
  expiry: ExpiryChoice;
}

export function StatusLineEditor() {
  const { openedUser } = useOpening();
  const [draft, setDraft] = useDraft<StatusLineDraft>('status-line', () => ({
    emoji: openedUser?.custom_status_emoji ?? '',
    text: openedUser?.custom_status ?? '',
    expiry: 'never',
  }));
  const [pickerOpen, setPickerOpen] = useDraft('status-line-picker', () => false);
  const [phase, run] = useSaveNotice();
  const change = (fields: Partial<StatusLineDraft>) => setDraft((current) => ({ ...current, ...fields }));

  const save = () =>
    run(async () => {
      try {
        const answer = await changeOwnUser({
          custom_status: draft.text,
          custom_status_emoji: draft.emoji || null,
          custom_status_expires_in: draft.expiry === 'never' ? null : draft.expiry,
        });
        storeOwnUser(answer);
        return true;
      } catch (error) {
        showToast(errorText(error, 'Fehler beim Speichern'), 'error');
        return false;
      }
    });

  return (
    <div className="settings-field">
      <span className="settings-label">Benutzerdefinierter Status</span>
      <div className="settings-row status-line-row">
        <div className="status-emoji-anchor">
          <button
            type="button"
            className="status-emoji-button"
            aria-label="Status-Emoji wählen"
            onClick={() => setPickerOpen(!pickerOpen)}
          >
            {draft.emoji || '🙂'}
          </button>
          {pickerOpen ? (
            <EmojiPicker
              onPick={(emoji) => {
                change({ emoji });
                setPickerOpen(false);
              }}
              onClose={() => setPickerOpen(false)}
            />
          ) : null}
        </div>
        {draft.emoji ? (
          <button type="button" className="icon-button" title="Emoji entfernen" onClick={() => change({ emoji: '' })}>
            ✕
          </button>
        ) : null}
        <input
          className="settings-input"
          aria-label="Status-Text"
          placeholder="Was machst du gerade?"
          maxLength={128}
          value={draft.text}
          onChange={(event) => change({ text: event.target.value })}
        />
        <select
          className="settings-input"
          aria-label="Status löschen nach"
          value={draft.expiry}
          onChange={(event) => change({ expiry: event.target.value as ExpiryChoice })}
        >
          {STATUS_EXPIRIES.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {choice.label}
            </option>
          ))}
        </select>
      </div>
      <button type="button" className="button-primary" disabled={phase === 'saving'} onClick={save}>
        {saveLabel(phase, 'Status setzen')}
      </button>
    </div>
  );
}
