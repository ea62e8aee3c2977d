import { sessionStore, useSessionStore } from '../core/sessionStore';

/** The signed-in frame at "/app": top bar with the signed-in user and an empty work area. */
export function MainShell() {
  const username = useSessionStore((state) => state.user?.username ?? '');

  return (
    <div className="shell">
      <header className="shell-topbar">
        <span className="shell-logo">KESTRUN</span>
        <div className="shell-topbar-spacer" />
        <span className="shell-username">{username}</span>
        <button type="button" className="button-secondary" onClick={() => sessionStore.getState().logout()}>
          🚪 Ausloggen
        </button>
      </header>
      <main className="shell-main" />
    </div>
  );
}
