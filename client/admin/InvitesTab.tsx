// The invites tab: the server's permanent invite link, to select or copy.
import { copyText, inviteLink } from '../shell/inviteLink';
import type { OwnTabProps } from './ownTabProps';

export function InvitesTab({ server }: OwnTabProps) {
  const link = inviteLink(server);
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
    </div>
  );
}
