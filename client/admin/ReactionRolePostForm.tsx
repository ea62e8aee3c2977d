// Posts a new message into a channel with one reaction per emoji-role pair, each bound to its role.
import { useRef, useState } from 'react';
import { errorText } from '../core/errorText';
import type { Channel, Id, Role } from '../core/records';
import { showToast } from '../shell/toasts';
import { postReactionRoles, type ReactionRolePair } from './integrationRequests';
import { ChannelChoice, RoleChoice } from './reactionRoleChoices';

export const REACTION_ROLE_POST_TEXT = 'Wähle eine Reaktion, um eine Rolle zu erhalten:';

interface PairRow extends ReactionRolePair {
  key: number;
}

/** The rows whose emoji is not blank and whose role is chosen, with their emojis trimmed. */
export function completePairs(rows: readonly ReactionRolePair[]): ReactionRolePair[] {
  return rows
    .filter((row) => row.emoji.trim() !== '' && row.roleId !== '')
    .map((row) => ({ emoji: row.emoji.trim(), roleId: row.roleId }));
}

interface ReactionRolePostFormProps {
  serverId: Id;
  channels: readonly Channel[];
  roles: readonly Role[];
  hidden: boolean;
  onPosted: () => void;
}

export function ReactionRolePostForm({ serverId, channels, roles, hidden, onPosted }: ReactionRolePostFormProps) {
  const nextKey = useRef(1);
  const emptyRow = (): PairRow => ({ key: nextKey.current++, emoji: '', roleId: '' });
  const [chosenChannel, setChosenChannel] = useState<Id | null>(null);
  const [content, setContent] = useState(REACTION_ROLE_POST_TEXT);
  const [rows, setRows] = useState<PairRow[]>(() => [{ key: 0, emoji: '', roleId: '' }]);
  const channelId = chosenChannel ?? channels[0]?.id ?? '';

  const changeRow = (key: number, changes: Partial<ReactionRolePair>) =>
    setRows((current) => current.map((row) => (row.key === key ? { ...row, ...changes } : row)));

  const post = async () => {
    const pairs = completePairs(rows);
    if (!channelId || pairs.length === 0) {
      window.alert('Mindestens ein vollständiges Emoji-Rollen-Paar nötig!');
      return;
    }
    try {
      await postReactionRoles(serverId, { channelId, content, pairs });
      setRows([emptyRow()]);
      setContent(REACTION_ROLE_POST_TEXT);
      onPosted();
    } catch (error) {
      showToast(errorText(error, 'Fehler'), 'error');
    }
  };

  return (
    <div className="ss-section it-form" hidden={hidden}>
      <ChannelChoice channels={channels} value={channelId} onChange={setChosenChannel} />
      <label className="ss-field">
        <span>Nachrichtentext</span>
        <textarea className="ss-input" rows={2} value={content} onChange={(event) => setContent(event.target.value)} />
      </label>
      <div className="ss-field">
        <span>Emoji → Rolle Paare</span>
        {rows.map((row, index) => (
          <div key={row.key} className="ss-choice-row" data-testid="reaction-role-pair">
            <input
              className="ss-input it-emoji"
              placeholder="Emoji"
              aria-label={`Emoji ${index + 1}`}
              value={row.emoji}
              onChange={(event) => changeRow(row.key, { emoji: event.target.value })}
            />
            <RoleChoice
              roles={roles}
              label={`Rolle ${index + 1}`}
              value={row.roleId}
              onChange={(roleId) => changeRow(row.key, { roleId })}
            />
            {rows.length > 1 ? (
              <button
                type="button"
                className="button-secondary ss-small-button"
                aria-label={`Paar ${index + 1} entfernen`}
                onClick={() => setRows((current) => current.filter((entry) => entry.key !== row.key))}
              >
                ✕
              </button>
            ) : null}
          </div>
        ))}
        <button
          type="button"
          className="button-secondary ss-small-button it-start"
          onClick={() => setRows((current) => [...current, emptyRow()])}
        >
          + Paar hinzufügen
        </button>
      </div>
      <button type="button" className="button-primary it-save" onClick={() => void post()}>
        Nachricht posten
      </button>
    </div>
  );
}
