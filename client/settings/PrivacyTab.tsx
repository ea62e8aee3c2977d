// Who may write direct messages, and the blocked users.
import { useEffect, useRef, useState } from 'react';
import { SettingsSection } from './SettingsField';
import { chooseSetting, useOpening, useOpeningState } from './settingsOpening';
import { changeUserSetting, listBlockedUsers, unblockUser, type BlockedUser } from './settingsRequests';
import type { DmPrivacy } from './userSettings';

/** How long the privacy choice confirms a save. */
export const PRIVACY_NOTICE_MS = 1500;

const PRIVACY_CHOICES: readonly { value: DmPrivacy; label: string; description: string }[] = [
  { value: 'everyone', label: 'Jeder', description: 'Jeder Nutzer kann dir Nachrichten senden' },
  { value: 'friends', label: 'Nur Freunde', description: 'Nur Personen aus deiner Freundesliste können dir schreiben' },
  { value: 'none', label: 'Niemand', description: 'Direktnachrichten sind komplett deaktiviert' },
];

function DmPrivacyChoice() {
  const opening = useOpening();
  const chosen = useOpeningState((state) => state.settings.dm_privacy);
  const [saved, setSaved] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      clearTimeout(timer.current);
    };
  }, []);

  const choose = (value: DmPrivacy) => {
    chooseSetting(opening, 'dm_privacy', value);
    setSaved(false);
    changeUserSetting('dm_privacy', value).then(
      () => {
        if (!alive.current) return;
        setSaved(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setSaved(false), PRIVACY_NOTICE_MS);
      },
      () => undefined,
    );
  };

  return (
    <SettingsSection title="🔒 Direktnachrichten">
      <p className="settings-hint">Lege fest, wer dir Direktnachrichten senden darf.</p>
      <div className="settings-radio-cards" role="radiogroup" aria-label="Direktnachrichten">
        {PRIVACY_CHOICES.map((choice) => (
          <button
            key={choice.value}
            type="button"
            role="radio"
            aria-checked={chosen === choice.value}
            className={`settings-radio-card${chosen === choice.value ? ' active' : ''}`}
            onClick={() => choose(choice.value)}
          >
            <span className="settings-switch-title">{choice.label}</span>
            <span className="settings-hint">{choice.description}</span>
          </button>
        ))}
      </div>
      {saved ? (
        <span className="settings-success" role="status">
          ✓ Gespeichert
        </span>
      ) : null}
    </SettingsSection>
  );
}

function BlockedUsers() {
  const [blocked, setBlocked] = useState<BlockedUser[]>([]);
  useEffect(() => {
    let alive = true;
    listBlockedUsers().then(
      (list) => alive && setBlocked(Array.isArray(list) ? list : []),
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);

  const unblock = (entry: BlockedUser) => {
    unblockUser(entry.blocked_id).then(
      () => setBlocked((current) => current.filter((other) => other.blocked_id !== entry.blocked_id)),
      () => undefined,
    );
  };

  return (
    <SettingsSection title="🚫 Blockierte Nutzer">
      {blocked.length === 0 ? (
        <p className="settings-hint">Keine blockierten Nutzer</p>
      ) : (
        <ul className="settings-blocked-list">
          {blocked.map((entry) => (
            <li key={entry.blocked_id} className="settings-blocked-row">
              <span className="avatar avatar-fallback settings-blocked-letter" aria-hidden>
                {entry.username.charAt(0).toUpperCase()}
              </span>
              <span className="settings-blocked-name">{entry.username}</span>
              <button
                type="button"
                className="button-secondary"
                aria-label={`${entry.username} entblocken`}
                onClick={() => unblock(entry)}
              >
                Entblocken
              </button>
            </li>
          ))}
        </ul>
      )}
    </SettingsSection>
  );
}

export function PrivacyTab() {
  return (
    <div className="settings-tab-body">
      <DmPrivacyChoice />
      <BlockedUsers />
    </div>
  );
}
