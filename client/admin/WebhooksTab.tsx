// The webhooks of the server's text channels: one channel's list at a time, a form to add one, and each
// webhook's address to copy or, after a question, to renew. Every failed request changes nothing; only a
// refused renewal says why.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Channel, Id } from '../core/records';
import { errorText } from '../core/errorText';
import { confirmDialog } from '../shell/dialogs';
import { copyText } from '../shell/inviteLink';
import { showToast } from '../shell/toasts';
import { listServerChannels } from './channelRequests';
import { createWebhook, deleteWebhook, fetchWebhooks, renewWebhook, type Webhook } from './integrationRequests';
import './integrationTabs.css';
import { webhookAddress } from './webhookAddress';

/** Shown for a listed webhook: its secret address is known only right after it was made. */
export const ADDRESS_SHOWN_ONCE =
  'Die Adresse wird aus Sicherheitsgründen nur direkt nach dem Erstellen oder Erneuern angezeigt. Hast du sie nicht mehr, erneuere sie.';

export const RENEW_WEBHOOK_QUESTION =
  'Der Webhook bekommt eine neue Adresse. Die bisherige funktioniert danach sofort nicht mehr: Trage die neue in jeder Anwendung ein, die ihn nutzt.';

/** How long "✓ Kopiert" stays on the copy button. */
export const COPIED_FLAG_MS = 2000;

interface WebhookRowProps {
  webhook: Webhook;
  channelName: string | undefined;
  onDelete: () => void;
  onRenew: () => void;
}

function WebhookRow({ webhook, channelName, onDelete, onRenew }: WebhookRowProps) {
  const address = webhookAddress(webhook);
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    if (!address) return;
    await copyText(address);
    clearTimeout(timer.current);
    setCopied(true);
    timer.current = setTimeout(() => setCopied(false), COPIED_FLAG_MS);
  };

  return (
    <li className="it-card" data-testid={`webhook-${webhook.id}`}>
      <div className="ss-list-header">
        <strong>🔗 {webhook.name}</strong>
        <button type="button" className="button-danger ss-small-button" onClick={onDelete}>
          Löschen
        </button>
      </div>
      {address ? (
        <div className="ss-invite-row">
          <input
            className="ss-input it-mono"
            readOnly
            aria-label={`Adresse von ${webhook.name}`}
            value={address}
            onClick={(event) => event.currentTarget.select()}
          />
          <button type="button" className="button-secondary ss-small-button" onClick={() => void copy()}>
            {copied ? '✓ Kopiert' : '📋 URL kopieren'}
          </button>
        </div>
      ) : (
        <p className="ss-hint">{ADDRESS_SHOWN_ONCE}</p>
      )}
      <div className="ss-list-header">
        <p className="ss-hint">
          {`Kanal: #${channelName ?? '?'} · Erstellt: ${new Date(webhook.created_at).toLocaleDateString('de-DE')}`}
        </p>
        <button type="button" className="button-secondary ss-small-button" onClick={onRenew}>
          🔄 Adresse erneuern
        </button>
      </div>
    </li>
  );
}

export function WebhooksTab({ serverId }: { serverId: Id }) {
  const [channels, setChannels] = useState<Channel[]>([]);
  const [channelId, setChannelId] = useState<Id | null>(null);
  const [webhooks, setWebhooks] = useState<Webhook[]>([]);
  const [name, setName] = useState('');
  const [creating, setCreating] = useState(false);
  // The channel whose list is wanted; an answer for another one arrives too late and is dropped.
  const shownChannel = useRef<Id | null>(null);

  const showChannel = useCallback((id: Id | null) => {
    shownChannel.current = id;
    setChannelId(id);
    setWebhooks([]);
    if (!id) return;
    fetchWebhooks(id).then(
      (loaded) => {
        if (shownChannel.current === id && Array.isArray(loaded)) setWebhooks(loaded);
      },
      () => undefined,
    );
  }, []);

  useEffect(() => {
    let current = true;
    listServerChannels(serverId).then(
      ({ channels: loaded }) => {
        if (!current) return;
        const textChannels = loaded.filter((channel) => channel.type === 'text');
        setChannels(textChannels);
        showChannel(textChannels[0]?.id ?? null);
      },
      () => undefined,
    );
    return () => {
      current = false;
      shownChannel.current = null;
    };
  }, [serverId, showChannel]);

  const create = async () => {
    if (!channelId || !name.trim()) return;
    setCreating(true);
    try {
      const created = await createWebhook(channelId, name);
      if (shownChannel.current === channelId) setWebhooks((current) => [...current, created]);
      setName('');
    } catch {
      // The form keeps its name for another try.
    } finally {
      setCreating(false);
    }
  };

  const remove = async (webhook: Webhook) => {
    try {
      await deleteWebhook(webhook.id);
      setWebhooks((current) => current.filter((entry) => entry.id !== webhook.id));
    } catch {
      // The webhook stays.
    }
  };

  const renew = async (webhook: Webhook) => {
    const confirmed = await confirmDialog(RENEW_WEBHOOK_QUESTION, {
      title: `Adresse von ${webhook.name} erneuern?`,
      danger: true,
      confirmLabel: 'Erneuern',
    });
    if (!confirmed) return;
    try {
      const renewed = await renewWebhook(webhook.id);
      setWebhooks((current) => current.map((entry) => (entry.id === renewed.id ? renewed : entry)));
      showToast('Neue Adresse erstellt. Die alte funktioniert nicht mehr.', 'success');
    } catch (failure) {
      showToast(errorText(failure, 'Die Adresse konnte nicht erneuert werden.'), 'error');
    }
  };

  const channelName = (id: Id) => channels.find((channel) => channel.id === id)?.name;

  return (
    <div className="ss-page">
      <div className="ss-section">
        <h2>Webhooks</h2>
        <p className="ss-muted">Mit Webhooks können externe Anwendungen Nachrichten in deine Kanäle senden.</p>
      </div>
      <section className="ss-section it-card">
        <h3>Neuen Webhook erstellen</h3>
        <div className="ss-choice-row">
          <input
            className="ss-input"
            placeholder="Webhook-Name"
            aria-label="Webhook-Name"
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
          <select
            className="ss-input"
            aria-label="Kanal"
            value={channelId ?? ''}
            onChange={(event) => showChannel(event.target.value || null)}
          >
            {channels.map((channel) => (
              <option key={channel.id} value={channel.id}>
                #{channel.name}
              </option>
            ))}
          </select>
          <button type="button" className="button-primary" disabled={creating} onClick={() => void create()}>
            {creating ? '...' : '+ Erstellen'}
          </button>
        </div>
      </section>
      {webhooks.length === 0 ? (
        <p className="ss-muted">Keine Webhooks für diesen Kanal</p>
      ) : (
        <ul className="it-list">
          {webhooks.map((webhook) => (
            <WebhookRow
              key={webhook.id}
              webhook={webhook}
              channelName={channelName(webhook.channel_id)}
              onDelete={() => void remove(webhook)}
              onRenew={() => void renew(webhook)}
            />
          ))}
        </ul>
      )}
    </div>
  );
}
