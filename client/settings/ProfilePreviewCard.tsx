// How others see the signed-in user: picture, name and profile colour, with the cosmetic classes of the
// items the user wears.
import { useSessionStore } from '../core/sessionStore';
import { Avatar } from '../shell/Avatar';

export function ProfilePreviewCard() {
  const user = useSessionStore((state) => state.user);
  if (!user) return null;
  const colour = user.accent_color || 'var(--accent)';
  return (
    <div className="profile-preview-card" style={{ borderColor: colour }}>
      <div className={`profile-preview-frame ${user.active_frame_class ?? ''}`}>
        <Avatar src={user.avatar} name={user.username} size={48} style={{ boxShadow: `0 0 0 2px ${colour}` }} />
      </div>
      <span className={`profile-preview-name ${user.active_name_class ?? ''}`}>{user.username}</span>
    </div>
  );
}
