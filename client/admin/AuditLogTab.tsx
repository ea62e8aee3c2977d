// The audit log: the server's recorded moderation and administration actions, read-only, newest first.
// The first page loads each time the tab is shown, older ones on "Ältere laden". A failed first load shows
// the empty log; a failed later one keeps what is shown and says so.
import { useEffect, useState } from 'react';
import type { Id } from '../core/records';
import { auditActionLook, auditDetails } from './auditActions';
import { AUDIT_LOG_PAGE, fetchAuditLog, type AuditLogEntry } from './integrationRequests';
import './integrationTabs.css';

const auditTime = (time: string) => new Date(time).toLocaleString('de-DE');

/** Shown when an older page could not be loaded. */
export const OLDER_FAILED = 'Ältere Einträge konnten nicht geladen werden. Bitte versuche es noch einmal.';

function AuditLogRow({ entry }: { entry: AuditLogEntry }) {
  const look = auditActionLook(entry.action);
  const details = auditDetails(entry.action, entry.details, entry.names ?? {});
  return (
    <li className="it-audit-entry" data-testid={`audit-${entry.id}`}>
      <span
        className="it-audit-badge"
        style={{ background: `${look.colour}22`, border: `1px solid ${look.colour}44` }}
        aria-hidden
      >
        {look.icon}
      </span>
      <div className="it-audit-main">
        <span>
          {look.label}
          {entry.username ? (
            <>
              {' von '}
              <strong>{entry.username}</strong>
            </>
          ) : null}
        </span>
        {details.length > 0 ? (
          <span className="it-audit-details">
            {details.map((detail, index) => (
              <span key={index} className="it-audit-detail">
                {index > 0 ? ' · ' : null}
                <span className="it-audit-detail-label">{detail.label}:</span> {detail.value}
              </span>
            ))}
          </span>
        ) : null}
      </div>
      <time className="it-audit-time" dateTime={entry.created_at}>
        {auditTime(entry.created_at)}
      </time>
    </li>
  );
}

interface LogState {
  entries: AuditLogEntry[];
  /** Whether an older page may exist: the last page loaded was full. */
  more: boolean;
}

const pageOf = (loaded: unknown): AuditLogEntry[] => (Array.isArray(loaded) ? (loaded as AuditLogEntry[]) : []);

export function AuditLogTab({ serverId }: { serverId: Id }) {
  const [log, setLog] = useState<LogState | null>(null);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const [olderFailed, setOlderFailed] = useState(false);

  useEffect(() => {
    let current = true;
    fetchAuditLog(serverId).then(
      (loaded) => {
        const entries = pageOf(loaded);
        if (current) setLog({ entries, more: entries.length >= AUDIT_LOG_PAGE });
      },
      () => current && setLog({ entries: [], more: false }),
    );
    return () => {
      current = false;
    };
  }, [serverId]);

  const loadOlder = async () => {
    const last = log?.entries.at(-1);
    if (!last || loadingOlder) return;
    setLoadingOlder(true);
    setOlderFailed(false);
    try {
      const older = pageOf(await fetchAuditLog(serverId, last.id));
      setLog((shown) => {
        if (!shown) return shown;
        // An entry already shown (written while reading) is not shown twice.
        const known = new Set(shown.entries.map((entry) => entry.id));
        const fresh = older.filter((entry) => !known.has(entry.id));
        return { entries: [...shown.entries, ...fresh], more: older.length >= AUDIT_LOG_PAGE };
      });
    } catch {
      setOlderFailed(true);
    } finally {
      setLoadingOlder(false);
    }
  };

  if (!log) return <p className="ss-muted">Lädt...</p>;
  return (
    <div className="ss-page">
      <h2>Audit-Log</h2>
      {log.entries.length === 0 ? (
        <p className="ss-muted">Noch keine Aktivitäten aufgezeichnet</p>
      ) : (
        <ul className="it-list">
          {log.entries.map((entry) => (
            <AuditLogRow key={entry.id} entry={entry} />
          ))}
        </ul>
      )}
      {olderFailed ? (
        <p className="it-audit-error" role="alert">
          {OLDER_FAILED}
        </p>
      ) : null}
      {log.more ? (
        <button
          type="button"
          className="button-secondary it-audit-older"
          disabled={loadingOlder}
          onClick={() => void loadOlder()}
        >
          {loadingOlder ? 'Lädt...' : 'Ältere laden'}
        </button>
      ) : null}
    </div>
  );
}
