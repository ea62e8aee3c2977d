// Binds an emoji and a role to a message that already exists, named by its id.
import { useState } from 'react';
import { errorText } from '../core/errorText';
import type { Channel, Id, Role } from '../core/records';
import { showToast } from '../shell/toasts';
import { bindReactionRole } from './integrationRequests';
import { ChannelChoice, RoleChoice } from './reactionRoleChoices';

interface ReactionRoleAttachFormProps {
  serverId: Id;
  channels: readonly Channel[];
  roles: readonly Role[];
  hidden: boolean;
  onAdded: () => void;
}

export function ReactionRoleAttachForm({ serverId, channels, roles, hidden, onAdded }: ReactionRoleAttachFormProps) {
  const [chosenChannel, setChosenChannel] = useState<Id | null>(null);
  const [messageId, setMessageId] = useState('');
  const [emoji, setEmoji] = useState('');
  const [roleId, setRoleId] = useState('');
  const channelId = chosenChannel ?? channels[0]?.id ?? '';

  const add = async () => {
    if (!channelId || !messageId.trim() || !emoji.trim() || !roleId) {
      showToast('Alle Felder ausfüllen!', 'error');
      return;
    }
    try {
      await bindReactionRole(serverId, { channelId, messageId: messageId.trim(), emoji: emoji.trim(), roleId });
      setMessageId('');
      setEmoji('');
      setRoleId('');
      onAdded();
    } catch (error) {
      showToast(errorText(error, 'Fehler'), 'error');
    }
  };

  return (
    <div className="ss-section it-form" hidden={hidden}>
      <p className="ss-hint">
        Rechtsklick auf eine Nachricht → &quot;Nachrichten-ID kopieren&quot; (falls vorhanden) oder die ID aus der
        Datenbank/URL entnehmen.
      </p>
      <ChannelChoice channels={channels} value={channelId} onChange={setChosenChannel} />
      <label className="ss-field">
        <span>Nachrichten-ID</span>
        <input
          className="ss-input it-mono"
          placeholder="z.B. a1b2c3d4-..."
          value={messageId}
          onChange={(event) => setMessageId(event.target.value)}
        />
      </label>
      <label className="ss-field">
        <span>Emoji</span>
        <input
          className="ss-input"
          placeholder="z.B. 🎮 oder :customname:"
          value={emoji}
          onChange={(event) => setEmoji(event.target.value)}
        />
      </label>
      <label className="ss-field">
        <span>Rolle</span>
        <RoleChoice roles={roles} value={roleId} onChange={setRoleId} />
      </label>
      <button type="button" className="button-primary it-save" onClick={() => void add()}>
        Hinzufügen
      </button>
    </div>
  );
}
