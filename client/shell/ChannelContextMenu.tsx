import type { Channel } from '../core/records';
import type { NotificationLevel } from '../core/unreadStore';
import { ContextMenu, MenuItem, MenuSection } from './ContextMenu';
import { copyText } from './inviteLink';

const LEVELS: readonly { level: NotificationLevel; label: string }[] = [
  { level: 'all', label: '🔔 Alle Nachrichten' },
  { level: 'mentions', label: '@ Nur Erwähnungen' },
  { level: 'none', label: '🔕 Nichts' },
];

interface ChannelContextMenuProps {
  x: number;
  y: number;
  channel: Channel;
  level: NotificationLevel;
  isOwner: boolean;
  onOpen: () => void;
  onSetLevel: (level: NotificationLevel) => void;
  onEdit: () => void;
  onDelete: () => void;
  onClose: () => void;
}

export function ChannelContextMenu(props: ChannelContextMenuProps) {
  const { x, y, channel, level, isOwner, onOpen, onSetLevel, onEdit, onDelete, onClose } = props;
  return (
    <ContextMenu x={x} y={y} header={`#${channel.name}`} onClose={onClose}>
      <MenuItem label="💬 Kanal öffnen" onSelect={onOpen} />
      <MenuItem label="📋 ID kopieren" onSelect={() => void copyText(channel.id)} />
      <MenuSection label="Benachrichtigungen" />
      {LEVELS.map((entry) => (
        <MenuItem
          key={entry.level}
          label={entry.level === level ? `✓ ${entry.label}` : entry.label}
          active={entry.level === level}
          onSelect={() => onSetLevel(entry.level)}
        />
      ))}
      {isOwner ? <MenuItem label="⚙️ Kanal-Einstellungen" onSelect={onEdit} /> : null}
      {isOwner ? <MenuItem label="🗑️ Kanal löschen" danger onSelect={onDelete} /> : null}
    </ContextMenu>
  );
}
