import { Avatar } from './Avatar';

export interface ProfileSubject {
  username: string;
  avatar?: string | null;
}

/** A small card with a member's picture and name. */
export function ProfilePopup({ user, onClose }: { user: ProfileSubject; onClose: () => void }) {
  return (
    <div className="dialog-overlay" onClick={onClose}>
      <div
        className="dialog-box profile-popup"
        role="dialog"
        aria-label={`Profil von ${user.username}`}
        onClick={(event) => event.stopPropagation()}
      >
        <Avatar src={user.avatar} name={user.username} size={80} />
        <h3 className="dialog-title">{user.username}</h3>
        <div className="dialog-buttons">
          <button type="button" className="button-secondary" onClick={onClose}>
            Schließen
          </button>
        </div>
      </div>
    </div>
  );
}
