import { isOwnMessage } from '../../core/access';
import type { User } from '../../core/records';
import { ContextMenu, MenuDivider, MenuItem } from '../../shell/ContextMenu';
import type { ListMessage } from './messageRows';

export const QUICK_REACTIONS = ['👍', '👎', '❤️', '😂', '😮', '😢', '🎉', '🔥'] as const;

export interface MessageMenuActions {
  reply: () => void;
  edit: () => void;
  setPinned: (pinned: boolean) => void;
  remove: () => void;
  forward: () => void;
  react: (emoji: string) => void;
  copy: () => void;
  bookmark: () => void;
  profile: () => void;
  report: () => void;
  copyLink: () => void;
}

interface MessageContextMenuProps {
  x: number;
  y: number;
  message: ListMessage;
  currentUser: User | null;
  isOwner: boolean;
  inChannel: boolean;
  actions: MessageMenuActions;
  onClose: () => void;
}

/** The right-click menu of a message. Every item closes it. */
export function MessageContextMenu(props: MessageContextMenuProps) {
  const { x, y, message, currentUser, isOwner, inChannel, actions, onClose } = props;
  // Own by the author id (`user_id`, else `sender_id`) as for the hover actions, so own direct messages count.
  const own = isOwnMessage(message, currentUser);
  return (
    <ContextMenu x={x} y={y} label="Nachricht" onClose={onClose}>
      <MenuItem label="↩ Antworten" onSelect={actions.reply} />
      {own ? <MenuItem label="✏️ Bearbeiten" onSelect={actions.edit} /> : null}
      {inChannel && isOwner ? (
        <MenuItem
          label={message.pinned ? '📌 Entpinnen' : '📌 Anpinnen'}
          onSelect={() => actions.setPinned(!message.pinned)}
        />
      ) : null}
      {own || isOwner ? <MenuItem label="🗑️ Löschen" danger onSelect={actions.remove} /> : null}
      <MenuItem label="↪️ Weiterleiten" onSelect={actions.forward} />
      <MenuDivider />
      <div className="quick-reactions">
        {QUICK_REACTIONS.map((emoji) => (
          <button key={emoji} type="button" role="menuitem" aria-label={emoji} onClick={() => actions.react(emoji)}>
            {emoji}
          </button>
        ))}
      </div>
      <MenuDivider />
      <MenuItem label="📋 Kopieren" onSelect={actions.copy} />
      <MenuItem label="🔖 Lesezeichen" onSelect={actions.bookmark} />
      <MenuItem label="👤 Profil" onSelect={actions.profile} />
      <MenuItem label="🚩 Melden" onSelect={actions.report} />
      <MenuItem label="🔗 Link kopieren" onSelect={actions.copyLink} />
    </ContextMenu>
  );
}
