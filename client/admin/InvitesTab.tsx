// The invites tab: the server's invite link, to select or copy, and for the owner a new one in its place
// when the old link went where it should not: the old code stops working at once.
import { useState } from 'react';
import { errorText } from '../core/errorText';
import { confirmDialog } from '../shell/dialogs';
import { copyText, inviteLink } from '../shell/inviteLink';
import { showToast } from '../shell/toasts';
import type { OwnTabProps } from './ownTabProps';
import { renewInviteCode } from './serverSettingsRequests';

export const RENEW_QUESTION =
  'Der bisherige Invite-Link funktioniert danach sofort nicht mehr. Wer ihn schon hat, braucht den neuen Link.';

export function InvitesTab({ server, callbacks }: OwnTabProps) {
  const [renewing, setRenewing] = useState(false);
  const [error, setError] = useState('');
  const link = inviteLink(server);

  const renew = async () => {
    const confirmed = await confirmDialog(RENEW_QUESTION, {
      title: 'Invite-Link erneuern?',
      danger: true,
      confirmLabel: 'Erneuern',
    });
    if (!confirmed) return;
    setRenewing(true);
    setError('');
    try {
      const renewed = await renewInviteCode(server.id);
      // The shell merges the server, and the dialog shows the new link with it.
      callbacks.onUpdate(renewed);
      showToast('Neuer Invite-Link erstellt. Der alte funktioniert nicht mehr.', 'success');
    } catch (failure) {
      setError(errorText(failure, 'Der Invite-Link konnte nicht erneuert werden.'));
    } finally {
      setRenewing(false);
    }
  };

  return (
    <div className="ss-page">
      <h2>Einladungen</h2>
      <section className="ss-section">
        <h3>Permanenter Invite-Link</h3>
        <div className="ss-invite-row">
          <input
            className="ss-input"
            readOnly
            aria-label="Permanenter Invite-Link"
            value={link}
            onClick={(event) => event.currentTarget.select()}
          />
          <button type="button" className="button-primary" onClick={() => void copyText(link)}>
            📋 Kopieren
          </button>
        </div>
      </section>
      <section className="ss-section">
        <h3>Link erneuern</h3>
        <p className="ss-hint">
          Ein neuer Link ersetzt den bisherigen: Wer den alten Link hat, kann damit nicht mehr beitreten. Mitglieder
          bleiben Mitglieder.
        </p>
        <button type="button" className="button-danger" disabled={renewing} onClick={() => void renew()}>
          {renewing ? 'Erneuere...' : '🔄 Invite-Link erneuern'}
        </button>
        {error ? (
          <p className="ss-error" role="alert">
            {error}
          </p>
        ) : null}
      </section>
    </div>
  );
}
