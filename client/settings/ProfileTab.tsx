// The own profile: banner, picture, name, presence, status line, pronouns, profile colour and "Über mich".
import { errorText } from '../core/errorText';
import { sessionStore } from '../core/sessionStore';
import { showToast } from '../shell/toasts';
import { EmailChangeForm } from './EmailChangeForm';
import { changedProfileFields, profileDraftOf, type ProfileDraft } from './profileChanges';
import { PRESENCE_CHOICES, PROFILE_SWATCHES, UNSET_PROFILE_COLOUR } from './profileChoices';
import { BannerArea, PictureChooser } from './ProfileImages';
import { ProfilePreviewCard } from './ProfilePreviewCard';
import { SettingsField } from './SettingsField';
import { storeOwnUser, useDraft, useOpening } from './settingsOpening';
import { changeOwnUser, uploadAvatar } from './settingsRequests';
import { StatusLineEditor } from './StatusLineEditor';
import { saveLabel, useSaveNotice } from './useSaveNotice';

export const BIO_LIMIT = 190;

/** Uploads a chosen picture, then sends the changed fields; nothing at all when nothing changed. */
async function saveProfile(draft: ProfileDraft, picture: File | null): Promise<void> {
  const record = sessionStore.getState().user;
  if (!record) return;
  const avatar = picture ? await uploadAvatar(picture) : record.avatar;
  const change = changedProfileFields(record, draft);
  if (Object.keys(change).length > 0) {
    const answer = await changeOwnUser(change);
    storeOwnUser({ ...answer, avatar });
  } else if (picture) {
    storeOwnUser({ avatar });
  }
}

export function ProfileTab() {
  const { openedUser } = useOpening();
  const [draft, setDraft] = useDraft<ProfileDraft>('profile', () => profileDraftOf(openedUser));
  const [picture, setPicture] = useDraft<File | null>('profile-picture', () => null);
  const [phase, run] = useSaveNotice();
  const change = (fields: Partial<ProfileDraft>) => setDraft((current) => ({ ...current, ...fields }));

  const save = () =>
    run(async () => {
      try {
        await saveProfile(draft, picture);
        setPicture(null);
        return true;
      } catch (error) {
        console.error('Save error:', error);
        showToast(errorText(error, 'Fehler beim Speichern'), 'error');
        return false;
      }
    });

  return (
    <div className="settings-tab-body profile-tab">
      <div className="settings-field">
        <span className="settings-label">Profil-Vorschau</span>
        <ProfilePreviewCard />
      </div>
      <BannerArea />
      <PictureChooser file={picture} name={draft.username} onChoose={setPicture} />
      <SettingsField title="Username">
        <input
          className="settings-input"
          placeholder="Dein Username"
          value={draft.username}
          onChange={(event) => change({ username: event.target.value })}
        />
      </SettingsField>
      <EmailChangeForm />
      <div className="settings-field">
        <span className="settings-label">Status</span>
        <div className="settings-choices" role="radiogroup" aria-label="Status">
          {PRESENCE_CHOICES.map((choice) => (
            <button
              key={choice.value}
              type="button"
              role="radio"
              aria-checked={draft.status === choice.value}
              className={`settings-choice${draft.status === choice.value ? ' active' : ''}`}
              onClick={() => change({ status: choice.value })}
            >
              <span className="presence-dot" style={{ background: choice.colour }} aria-hidden />
              {choice.label}
            </button>
          ))}
        </div>
      </div>
      <StatusLineEditor />
      <SettingsField title="Pronomen">
        <input
          className="settings-input"
          placeholder="z.B. sie/ihr, er/ihm, they/them"
          maxLength={30}
          value={draft.pronouns}
          onChange={(event) => change({ pronouns: event.target.value })}
        />
      </SettingsField>
      <div className="settings-field">
        <span className="settings-label">Profil-Akzentfarbe</span>
        <span className="settings-hint">
          Färbt deinen Profil-Banner-Verlauf und den Avatar-Rahmen, sofern du keine Rollenfarbe auf einem Server hast.
        </span>
        <div className="settings-row">
          <input
            type="color"
            aria-label="Profil-Akzentfarbe"
            value={draft.accentColor || UNSET_PROFILE_COLOUR}
            onChange={(event) => change({ accentColor: event.target.value })}
          />
          <span className="settings-value">{draft.accentColor || 'Standard'}</span>
          {draft.accentColor ? (
            <button type="button" className="button-secondary" onClick={() => change({ accentColor: '' })}>
              Zurücksetzen
            </button>
          ) : null}
        </div>
        <div className="settings-swatches">
          {PROFILE_SWATCHES.map((colour) => (
            <button
              key={colour}
              type="button"
              className={`settings-swatch${draft.accentColor === colour ? ' chosen' : ''}`}
              style={{ background: colour }}
              aria-label={colour}
              aria-pressed={draft.accentColor === colour}
              onClick={() => change({ accentColor: colour })}
            />
          ))}
        </div>
      </div>
      <SettingsField title="Über mich">
        <textarea
          className="settings-input"
          rows={3}
          maxLength={BIO_LIMIT}
          placeholder="Erzähl etwas über dich..."
          value={draft.bio}
          onChange={(event) => change({ bio: event.target.value })}
        />
      </SettingsField>
      <div className="settings-counter">
        {draft.bio.length}/{BIO_LIMIT}
      </div>
      <button type="button" className="button-primary" disabled={phase === 'saving'} onClick={save}>
        {saveLabel(phase, 'Änderungen speichern')}
      </button>
    </div>
  );
}
