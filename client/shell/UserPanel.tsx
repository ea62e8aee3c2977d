import type { User } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { Avatar } from './Avatar';
import { ownPresence, PRESENCE } from './presence';

/** The signed-in user's panel under the user info of the top bar. */
export function UserPanel({ user, onOpenSettings }: { user: User | null; onOpenSettings: () => void }) {
  const status = ownPresence(user?.status);
  return (
    <div className="user-panel" role="dialog" aria-label="Benutzer" onClick={(event) => event.stopPropagation()}>
      <Avatar src={user?.avatar} name={user?.username ?? ''} size={52} />
      <div className="user-panel-name">{user?.username ?? ''}</div>
      <div className="user-panel-status">
        <span style={{ color: PRESENCE[status].colour }}>●</span> {PRESENCE[status].label}
      </div>
      {user?.custom_status || user?.custom_status_emoji ? (
        <div className="user-panel-custom">
          {user.custom_status_emoji ? `${user.custom_status_emoji} ` : ''}
          {user.custom_status ?? ''}
        </div>
      ) : null}
      <button type="button" className="button-secondary" onClick={onOpenSettings}>
        ⚙️ Einstellungen
      </button>
      <button type="button" className="button-secondary" onClick={() => sessionStore.getState().logout()}>
        🚪 Ausloggen
      </button>
    </div>
  );
}
