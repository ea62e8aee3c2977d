// AutoMod: the word filter and the spam limit of the server, both under one main switch. The owner is
// exempt from every rule; the backend applies them.
import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../core/errorText';
import type { Id } from '../core/records';
import { showToast } from '../shell/toasts';
import { bannedWordsText, parseBannedWords } from './autoModWords';
import { fetchAutoMod, saveAutoMod, type AutoModSettings } from './integrationRequests';
import './integrationTabs.css';

const WORDS_PLACEHOLDER = 'z.B.\nschimpfwort\nwerbung';

export function AutoModTab({ serverId }: { serverId: Id }) {
  const [settings, setSettings] = useState<AutoModSettings | null>(null);
  const [words, setWords] = useState('');
  const [saving, setSaving] = useState(false);

  const show = useCallback((loaded: AutoModSettings) => {
    setSettings(loaded);
    setWords(bannedWordsText(loaded.banned_words));
  }, []);

  useEffect(() => {
    let current = true;
    fetchAutoMod(serverId).then(
      (loaded) => {
        if (current && loaded && typeof loaded === 'object') show(loaded);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [serverId, show]);

  if (!settings) return <p className="ss-muted">Lädt...</p>;

  const change = (changes: Partial<AutoModSettings>) => setSettings({ ...settings, ...changes });
  const off = !settings.enabled;
  const ruleStyle = off ? { opacity: 0.5 } : undefined;

  const save = async () => {
    setSaving(true);
    try {
      show(await saveAutoMod(serverId, { ...settings, banned_words: parseBannedWords(words) }));
      showToast('AutoMod-Einstellungen gespeichert', 'success');
    } catch (error) {
      showToast(errorText(error, 'Fehler beim Speichern'), 'error');
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="ss-page">
      <div className="ss-section">
        <h2>🛡️ AutoMod</h2>
        <p className="ss-muted">
          Automatischer Schutz vor unerwünschten Inhalten und Spam. Der Server-Owner ist von allen Regeln ausgenommen.
        </p>
      </div>
      <label className="it-card it-check">
        <input
          type="checkbox"
          checked={settings.enabled}
          onChange={(event) => change({ enabled: event.target.checked })}
        />
        <span className="it-check-text">
          <span className="ss-toggle-title">AutoMod aktivieren</span>
          <span className="ss-hint">Schaltet alle untenstehenden Regeln ein oder aus</span>
        </span>
      </label>
      <section className="ss-section it-card" style={ruleStyle} data-testid="automod-words">
        <h3>Wortfilter</h3>
        <p className="ss-hint">
          Ein Wort pro Zeile. Nachrichten, die eines dieser Wörter enthalten (Groß-/Kleinschreibung egal), werden
          blockiert.
        </p>
        <textarea
          className="ss-input it-mono"
          rows={6}
          aria-label="Wortfilter"
          placeholder={WORDS_PLACEHOLDER}
          disabled={off}
          value={words}
          onChange={(event) => setWords(event.target.value)}
        />
      </section>
      <section className="ss-section it-card" style={ruleStyle} data-testid="automod-spam">
        <label className="it-check">
          <input
            type="checkbox"
            aria-label="Spam-Schutz"
            disabled={off}
            checked={settings.spam_enabled}
            onChange={(event) => change({ spam_enabled: event.target.checked })}
          />
          <span className="it-check-text">
            <span className="it-heading">Spam-Schutz</span>
            <span className="ss-hint">Blockiert Nachrichten, wenn ein User zu schnell hintereinander schreibt</span>
          </span>
        </label>
        {settings.spam_enabled ? (
          <div className="ss-choice-row">
            <span>Max.</span>
            <input
              type="number"
              className="ss-input it-number"
              min={2}
              max={30}
              aria-label="Höchstzahl Nachrichten"
              disabled={off}
              value={settings.spam_threshold}
              onChange={(event) => change({ spam_threshold: event.target.value })}
            />
            <span>Nachrichten in</span>
            <input
              type="number"
              className="ss-input it-number"
              min={1}
              max={60}
              aria-label="Zeitfenster in Sekunden"
              disabled={off}
              value={settings.spam_window_seconds}
              onChange={(event) => change({ spam_window_seconds: event.target.value })}
            />
            <span>Sekunden</span>
          </div>
        ) : null}
      </section>
      <button type="button" className="button-primary it-save" disabled={saving} onClick={() => void save()}>
        {saving ? 'Speichern...' : 'AutoMod-Einstellungen speichern'}
      </button>
    </div>
  );
}
