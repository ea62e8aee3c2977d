import { useStore } from 'zustand';
import { isOwner as ownsServer } from '../../core/access';
import { mediaUrl } from '../../core/mediaUrl';
import type { Server } from '../../core/records';
import { useSessionStore } from '../../core/sessionStore';
import { InviteBox } from '../InviteBox';
import type { ShellStore } from '../shellStore';

/** The selected server's banner and name line with its invite, channel and settings buttons. */
export function ServerHeader({ shell: store, server }: { shell: ShellStore; server: Server }) {
  const inviteBoxOpen = useStore(store, (state) => state.inviteBoxOpen);
  const owner = ownsServer(
    server,
    useSessionStore((state) => state.user),
  );
  const shell = () => store.getState();
  return (
    <>
      {server.banner && server.banner_height !== 0 ? (
        <div
          className="server-banner"
          style={{ height: server.banner_height ?? 60, backgroundImage: `url(${mediaUrl(server.banner)})` }}
        />
      ) : null}
      <div className="sidebar-title">
        {owner ? (
          <button
            type="button"
            className="sidebar-server-name owner"
            title="Server-Einstellungen"
            aria-label={`${server.name}: Server-Einstellungen`}
            onClick={() => shell().openServerSettings()}
          >
            {server.name}
          </button>
        ) : (
          <span className="sidebar-server-name">{server.name}</span>
        )}
        <button
          type="button"
          className="icon-button"
          title="Invite"
          aria-label="Einladen"
          onClick={() => shell().toggleInviteBox()}
        >
          🔗
        </button>
        {owner ? (
          <>
            <button
              type="button"
              className="icon-button"
              title="Kanal"
              aria-label="Kanal erstellen"
              onClick={() => shell().toggleChannelCreation()}
            >
              +
            </button>
            <button
              type="button"
              className="icon-button"
              title="Settings"
              aria-label="Server-Einstellungen"
              onClick={() => shell().openServerSettings()}
            >
              ⚙️
            </button>
          </>
        ) : null}
      </div>
      {inviteBoxOpen ? <InviteBox server={server} onClose={() => shell().closeInviteBox()} /> : null}
    </>
  );
}
