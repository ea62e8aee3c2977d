// What the user is doing right now, shown in the profile and the member list.
import type { ActivityType } from '../core/records';
import { ACTIVITY_KINDS } from './profileChoices';
import { useDraft, useOpening } from './settingsOpening';
import { changeOwnUser } from './settingsRequests';
import { saveLabel, useSaveNotice } from './useSaveNotice';

interface ActivityDraft {
  kind: ActivityType;
  text: string;
}

function knownKind(kind: string | undefined): ActivityType {
  return ACTIVITY_KINDS.find((entry) => entry.value === kind)?.value ?? 'playing';
}

export function ActivityTab() {
  const { openedUser } = useOpening();
  const [draft, setDraft] = useDraft<ActivityDraft>('activity', () => ({
    kind: knownKind(openedUser?.activity_type),
    text: openedUser?.activity ?? '',
  }));
  const [phase, run] = useSaveNotice();
  const label = ACTIVITY_KINDS.find((entry) => entry.value === draft.kind)?.label ?? '';

  // The record is not taken over: the gateway tells everyone, the signed-in user included.
  const save = (text: string) =>
    run(async () => {
      try {
        await changeOwnUser({ activity: text, activity_type: draft.kind });
        return true;
      } catch {
        return false;
      }
    });

  return (
    <div className="settings-tab-body">
      <h3 className="settings-section-title">🎮 Aktivitäts-Status</h3>
      <p className="settings-hint">
        Zeige anderen was du gerade machst. Erscheint in deinem Profil und in der Mitgliederliste.
      </p>
      <div className="settings-field">
        <span className="settings-label">Aktivitäts-Typ</span>
        <div className="settings-choices" role="radiogroup" aria-label="Aktivitäts-Typ">
          {ACTIVITY_KINDS.map((kind) => (
            <button
              key={kind.value}
              type="button"
              role="radio"
              aria-checked={draft.kind === kind.value}
              className={`settings-choice${draft.kind === kind.value ? ' active' : ''}`}
              onClick={() => setDraft((current) => ({ ...current, kind: kind.value }))}
            >
              {kind.label}
            </button>
          ))}
        </div>
      </div>
      <label className="settings-field">
        <span className="settings-label">Aktivität</span>
        <input
          className="settings-input"
          maxLength={128}
          placeholder="z.B. Minecraft, Netflix, Lo-Fi Music..."
          value={draft.text}
          onChange={(event) => setDraft((current) => ({ ...current, text: event.target.value }))}
        />
      </label>
      {draft.text ? (
        <p className="settings-preview">
          Vorschau:{' '}
          <strong>
            {label} {draft.text}
          </strong>
        </p>
      ) : null}
      <div className="settings-row">
        <button type="button" className="button-primary" disabled={phase === 'saving'} onClick={() => save(draft.text)}>
          {phase === 'saved' ? saveLabel(phase, 'Speichern') : 'Speichern'}
        </button>
        {draft.text ? (
          <button
            type="button"
            className="button-secondary"
            onClick={() => {
              setDraft((current) => ({ ...current, text: '' }));
              save('');
            }}
          >
            Löschen
          </button>
        ) : null}
      </div>
    </div>
  );
}
