// A channel's settings: its overview (name, topic, slowmode, flags, voice user limit) and its permission
// overwrites, over a nearly black layer.
import { useId, useState } from 'react';
import type { Channel, Id, Role } from '../core/records';
import { normaliseChannelName } from './channelName';
import { channelMark } from './channelMark';
import { updateChannel, type ChannelChanges } from './channelRequests';
import { PermissionOverwriteEditor } from './PermissionOverwriteEditor';
import { slowmodeChoicesWith, slowmodeLabel } from './slowmodeChoices';
import { useDialogFocus } from '../shell/useDialogFocus';
import './channelDialogs.css';

export interface ChannelSettingsDialogProps {
  serverId: Id;
  channel: Channel;
  roles: Role[];
  /** Gets the channel with the saved values. */
  onUpdate: (channel: Channel) => void;
  onClose: () => void;
}

type ChannelSettingsTab = 'overview' | 'permissions';

const TABS: readonly { id: ChannelSettingsTab; label: string }[] = [
  { id: 'overview', label: '⚙️ Übersicht' },
  { id: 'permissions', label: '🔒 Berechtigungen' },
];

export function ChannelSettingsDialog({ serverId, channel, roles, onUpdate, onClose }: ChannelSettingsDialogProps) {
  const [tab, setTab] = useState<ChannelSettingsTab>('overview');

  const box = useDialogFocus(onClose);

  return (
    <div className="channel-settings-layer" onClick={onClose}>
      <div
        ref={box}
        className="channel-settings-box"
        role="dialog"
        aria-modal="true"
        tabIndex={-1}
        aria-label="Kanal-Einstellungen"
        data-testid="channel-settings"
        onClick={(event) => event.stopPropagation()}
      >
        <nav className="channel-settings-nav">
          <h3 className="channel-settings-name">{`#${channel.name}`}</h3>
          <div role="tablist" aria-label="Kanal-Einstellungen" aria-orientation="vertical">
            {TABS.map((entry) => (
              <button
                key={entry.id}
                type="button"
                role="tab"
                aria-selected={entry.id === tab}
                className={`channel-settings-tab${entry.id === tab ? ' active' : ''}`}
                onClick={() => setTab(entry.id)}
              >
                {entry.label}
              </button>
            ))}
          </div>
        </nav>
        <section
          className="channel-settings-content"
          role="tabpanel"
          aria-label={TABS.find((entry) => entry.id === tab)?.label}
        >
          <button type="button" className="channel-settings-close" onClick={onClose}>
            ✕ ESC
          </button>
          {tab === 'overview' ? (
            <Overview serverId={serverId} channel={channel} onUpdate={onUpdate} onClose={onClose} />
          ) : (
            <>
              <h2 className="channel-settings-heading">{`Berechtigungen für ${channelMark(channel)} ${channel.name}`}</h2>
              <PermissionOverwriteEditor serverId={serverId} roles={roles} channel={channel} />
            </>
          )}
        </section>
      </div>
    </div>
  );
}

/** The fields as the channel has them; a missing one counts as empty, off or 0. */
function changesOf(channel: Channel): ChannelChanges {
  return {
    name: channel.name,
    topic: channel.topic ?? '',
    slowmode_seconds: channel.slowmode_seconds ?? 0,
    is_nsfw: channel.is_nsfw ?? false,
    is_announcement: channel.is_announcement ?? false,
    media_only: channel.media_only ?? false,
    user_limit: channel.user_limit ?? 0,
  };
}

const TOGGLES: readonly {
  field: 'is_nsfw' | 'is_announcement' | 'media_only';
  title: string;
  description: string;
}[] = [
  { field: 'is_nsfw', title: '🔞 NSFW-Kanal', description: 'Nur für Nutzer die NSFW-Inhalte erlaubt haben' },
  { field: 'is_announcement', title: '📢 Ankündigungs-Kanal', description: 'Nur Server-Admins können schreiben' },
  {
    field: 'media_only',
    title: '🖼️ Nur-Medien-Kanal',
    description: 'Nachrichten müssen ein Bild, Video oder GIF enthalten',
  },
];

function Overview({
  serverId,
  channel,
  onUpdate,
  onClose,
}: Pick<ChannelSettingsDialogProps, 'serverId' | 'channel' | 'onUpdate' | 'onClose'>) {
  // Taken from the channel once, when the dialog opens.
  const [values, setValues] = useState(() => changesOf(channel));
  const [saving, setSaving] = useState(false);
  const limitLabelId = useId();
  const change = (changed: Partial<ChannelChanges>) => setValues((current) => ({ ...current, ...changed }));

  async function save() {
    setSaving(true);
    try {
      await updateChannel(serverId, channel.id, values);
    } catch (error) {
      // The dialog stays open with the values as typed, so that saving can be tried again.
      console.warn('[Kanal-Einstellungen] Speichern fehlgeschlagen:', error);
      setSaving(false);
      return;
    }
    onUpdate({ ...channel, ...values });
    onClose();
  }

  return (
    <div className="channel-form">
      <h2 className="channel-settings-heading">Kanal-Übersicht</h2>
      <label className="channel-field">
        <span className="channel-field-name">Kanal-Name</span>
        <input
          type="text"
          value={values.name}
          onChange={(event) => change({ name: normaliseChannelName(event.target.value) })}
        />
      </label>
      {channel.type === 'text' ? (
        <>
          <label className="channel-field">
            <span className="channel-field-name">Thema</span>
            <textarea
              rows={3}
              placeholder="Worum geht es in diesem Kanal?"
              value={values.topic}
              onChange={(event) => change({ topic: event.target.value })}
            />
          </label>
          <label className="channel-field">
            <span className="channel-field-name">Slowmode</span>
            <select
              value={values.slowmode_seconds}
              onChange={(event) => change({ slowmode_seconds: Number(event.target.value) })}
            >
              {slowmodeChoicesWith(values.slowmode_seconds).map((seconds) => (
                <option key={seconds} value={seconds}>
                  {slowmodeLabel(seconds)}
                </option>
              ))}
            </select>
          </label>
          {TOGGLES.map(({ field, title, description }) => (
            <div key={field} className="channel-toggle" role="group" aria-label={title}>
              <span className="channel-toggle-text">
                <strong>{title}</strong>
                <span className="channel-toggle-description">{description}</span>
              </span>
              <button
                type="button"
                className={`channel-toggle-button${values[field] ? ' on' : ''}`}
                aria-pressed={values[field]}
                onClick={() => change({ [field]: !values[field] })}
              >
                {values[field] ? 'AN' : 'AUS'}
              </button>
            </div>
          ))}
        </>
      ) : null}
      {channel.type === 'voice' ? (
        <div className="channel-field">
          <span className="channel-field-name" id={limitLabelId}>
            User-Limit: <strong>{values.user_limit === 0 ? 'Unbegrenzt' : values.user_limit}</strong>
          </span>
          <input
            type="range"
            className="user-limit-range"
            min={0}
            max={99}
            aria-labelledby={limitLabelId}
            value={values.user_limit}
            onChange={(event) => change({ user_limit: Number(event.target.value) })}
          />
          <span className="user-limit-ends" aria-hidden="true">
            <span>Unbegrenzt</span>
            <span>99</span>
          </span>
        </div>
      ) : null}
      <div className="dialog-buttons">
        <button type="button" className="button-secondary" onClick={onClose}>
          Abbrechen
        </button>
        <button type="button" className="button-primary" disabled={saving} onClick={() => void save()}>
          {saving ? 'Speichern...' : 'Änderungen speichern'}
        </button>
      </div>
    </div>
  );
}
