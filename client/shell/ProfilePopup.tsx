import { Avatar } from './Avatar';
import { DialogFrame } from './DialogFrame';

export interface ProfileSubject {
  username: string;
  avatar?: string | null;
}

/** A small card with a member's picture and name. */
export function ProfilePopup({ user, onClose }: { user: ProfileSubject; onClose: () => void }) {
  return (
    <DialogFrame label={`Profil von ${user.username}`} className="profile-popup" onClose={onClose}>
      <Avatar src={user.avatar} name={user.username} size={80} />
      <h3 className="dialog-title">{user.username}</h3>
      <div className="dialog-buttons">
        <button type="button" className="button-secondary" onClick={onClose}>
          Schließen
        </button>
      </div>
    </DialogFrame>
  );
}
