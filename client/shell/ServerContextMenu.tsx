import type { Server } from '../core/records';
import { ContextMenu, MenuItem } from './ContextMenu';
import { copyText, inviteLink } from './inviteLink';

interface ServerContextMenuProps {
  x: number;
  y: number;
  server: Server;
  muted: boolean;
  ownedByMe: boolean;
  /** The server is the one open in the shell. */
  selected: boolean;
  onMute: (muted: boolean) => void;
  onOpenSettings: () => void;
  onLeave: () => void;
  onClose: () => void;
}

export function ServerContextMenu({
  x,
  y,
  server,
  muted,
  ownedByMe,
  selected,
  onMute,
  onOpenSettings,
  onLeave,
  onClose,
}: ServerContextMenuProps) {
  return (
    <ContextMenu x={x} y={y} header={server.name} onClose={onClose}>
      <MenuItem label="🔗 Einladungslink kopieren" onSelect={() => void copyText(inviteLink(server))} />
      {muted ? (
        <MenuItem label="🔔 Server-Stummschaltung aufheben" onSelect={() => onMute(false)} />
      ) : (
        <MenuItem label="🔕 Server stummschalten" onSelect={() => onMute(true)} />
      )}
      {ownedByMe && selected ? <MenuItem label="⚙️ Server-Einstellungen" onSelect={onOpenSettings} /> : null}
      {ownedByMe ? null : <MenuItem label="🚪 Server verlassen" danger onSelect={onLeave} />}
    </ContextMenu>
  );
}
