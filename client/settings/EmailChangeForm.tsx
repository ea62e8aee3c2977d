// Changing the e-mail address: the backend sends a link to the new address, which changes only once the
// link is confirmed. "🔄 Status aktualisieren" fetches the record again afterwards.
import { useState } from 'react';
import { errorText } from '../core/errorText';
import { useSessionStore } from '../core/sessionStore';
import { storeOwnUser, useDraft } from './settingsOpening';
import { changeEmail, fetchOwnUser } from './settingsRequests';

interface EmailDraft {
  open: boolean;
  newEmail: string;
  password: string;
  error: string;
  /** The confirmation of a sent link. */
  sent: string;
}

const CLOSED: EmailDraft = { open: false, newEmail: '', password: '', error: '', sent: '' };

export function EmailChangeForm() {
  const email = useSessionStore((state) => state.user?.email);
  const [draft, setDraft] = useDraft<EmailDraft>('email-change', () => CLOSED);
  const [sending, setSending] = useState(false);
  const change = (fields: Partial<EmailDraft>) => setDraft((current) => ({ ...current, ...fields }));

  const send = async () => {
    if (!draft.newEmail.trim() || !draft.password) {
      change({ error: 'Bitte neue E-Mail und aktuelles Passwort eingeben', sent: '' });
      return;
    }
    setSending(true);
    change({ error: '', sent: '' });
    try {
      const message = await changeEmail(draft.newEmail.trim(), draft.password);
      change({ sent: message || 'Bestätigungslink wurde gesendet', newEmail: '', password: '' });
    } catch (error) {
      change({ error: errorText(error, 'Fehler beim Ändern der E-Mail') });
    } finally {
      setSending(false);
    }
  };

  const refresh = () => {
    fetchOwnUser().then(storeOwnUser, () => undefined);
  };

  return (
    <div className="settings-field">
      <span className="settings-label">E-Mail-Adresse</span>
      <div className="settings-row">
        <span className="settings-value">{email ?? ''}</span>
        {!draft.open ? (
          <button type="button" className="button-secondary" onClick={() => change({ open: true })}>
            E-Mail ändern
          </button>
        ) : null}
      </div>
      {draft.sent ? (
        <div className="settings-success" role="status">
          {draft.sent}{' '}
          <button type="button" className="button-secondary" onClick={refresh}>
            🔄 Status aktualisieren
          </button>
        </div>
      ) : null}
      {draft.open ? (
        <form
          className="settings-subform"
          aria-label="E-Mail ändern"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            void send();
          }}
        >
          {draft.error ? (
            <div className="settings-error" role="alert">
              {draft.error}
            </div>
          ) : null}
          <label className="settings-field">
            <span className="settings-label">Neue E-Mail-Adresse</span>
            <input
              className="settings-input"
              type="email"
              value={draft.newEmail}
              onChange={(event) => change({ newEmail: event.target.value })}
            />
          </label>
          <label className="settings-field">
            <span className="settings-label">Aktuelles Passwort zur Bestätigung</span>
            <input
              className="settings-input"
              type="password"
              value={draft.password}
              onChange={(event) => change({ password: event.target.value })}
            />
          </label>
          <div className="settings-row">
            <button type="submit" className="button-primary" disabled={sending}>
              {sending ? 'Sendet...' : 'Bestätigungslink senden'}
            </button>
            <button type="button" className="button-secondary" onClick={() => setDraft(CLOSED)}>
              Abbrechen
            </button>
          </div>
        </form>
      ) : null}
    </div>
  );
}
