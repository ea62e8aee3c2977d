import type { Server } from '../core/records';
import { ContextMenu, MenuItem } from './ContextMenu';
import { copyText, inviteLink } from './inviteLink';

interface ServerContextMenuProps {
  x: number;
  y: number;
  server: Server;
  muted: boolean;
  ownedByMe: boolean;
  onMute: (muted: boolean) => void;
  onLeave: () => void;
  onClose: () => void;
}

export function ServerContextMenu({
  x,
  y,
  server,
  muted,
  ownedByMe,
  onMute,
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
      {ownedByMe ? null : <MenuItem label="🚪 Server verlassen" danger onSelect={onLeave} />}
    </ContextMenu>
  );
}
