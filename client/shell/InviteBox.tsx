import type { Server } from '../core/records';
import { copyText, inviteLink } from './inviteLink';
import './inviteBox.css';

export function InviteBox({ server, onClose }: { server: Server; onClose: () => void }) {
  const link = inviteLink(server);
  return (
    <div className="invite-box">
      <div className="invite-box-label">Invite-Link</div>
      <div className="invite-box-link">{link}</div>
      <button
        type="button"
        className="button-primary"
        onClick={() => {
          void copyText(link);
          onClose();
        }}
      >
        Kopieren
      </button>
    </div>
  );
}
