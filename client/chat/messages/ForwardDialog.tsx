import type { Channel, DmPartner, RecentDm } from '../../core/records';
import { Avatar } from '../../shell/Avatar';
import { DialogFrame } from '../../shell/DialogFrame';

interface ForwardDialogProps {
  serverName: string | null;
  /** The open server's channels; only its text channels are offered. */
  channels: readonly Channel[];
  recentDms: readonly RecentDm[];
  onChooseChannel: (channel: Channel) => void;
  onChooseDm: (partner: DmPartner) => void;
  onClose: () => void;
}

/** "↪️ Weiterleiten an...": the open server's text channels and the recent conversations. */
export function ForwardDialog({
  serverName,
  channels,
  recentDms,
  onChooseChannel,
  onChooseDm,
  onClose,
}: ForwardDialogProps) {
  const textChannels = serverName === null ? [] : channels.filter((channel) => channel.type === 'text');
  return (
    <DialogFrame label="↪️ Weiterleiten an..." onClose={onClose}>
      <h3 className="dialog-title">↪️ Weiterleiten an...</h3>
      <div className="forward-list">
        {textChannels.length > 0 ? (
          <>
            <div className="forward-section">Kanäle in {serverName}</div>
            {textChannels.map((channel) => (
              <button
                key={channel.id}
                type="button"
                className="forward-target"
                onClick={() => onChooseChannel(channel)}
              >
                #{channel.name}
              </button>
            ))}
          </>
        ) : null}
        {recentDms.length > 0 ? (
          <>
            <div className="forward-section">Direktnachrichten</div>
            {recentDms.map((entry) => (
              <button
                key={entry.other_id}
                type="button"
                className="forward-target"
                onClick={() =>
                  onChooseDm({ id: entry.other_id, username: entry.username, avatar: entry.avatar ?? null })
                }
              >
                <Avatar src={entry.avatar} name={entry.username} size={24} />
                {entry.username}
              </button>
            ))}
          </>
        ) : null}
        {textChannels.length === 0 && recentDms.length === 0 ? <p>Keine Ziele verfügbar</p> : null}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="button-secondary" onClick={onClose}>
          Abbrechen
        </button>
      </div>
    </DialogFrame>
  );
}
