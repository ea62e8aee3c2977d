// The audit log: the server's recorded moderation and administration actions, read-only, loaded each
// time the tab is shown. A failed load shows the empty log.
import { useEffect, useState } from 'react';
import type { Id } from '../core/records';
import { auditActionLook, auditDetailsText } from './auditActions';
import { fetchAuditLog, type AuditLogEntry } from './integrationRequests';
import './integrationTabs.css';

const auditTime = (time: string) => new Date(time).toLocaleString('de-DE');

function AuditLogRow({ entry }: { entry: AuditLogEntry }) {
  const look = auditActionLook(entry.action);
  const details = auditDetailsText(entry.details);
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
        {details ? <code className="it-audit-details">{details}</code> : null}
      </div>
      <time className="it-audit-time" dateTime={entry.created_at}>
        {auditTime(entry.created_at)}
      </time>
    </li>
  );
}

export function AuditLogTab({ serverId }: { serverId: Id }) {
  const [entries, setEntries] = useState<AuditLogEntry[] | null>(null);

  useEffect(() => {
    let current = true;
    fetchAuditLog(serverId).then(
      (loaded) => current && setEntries(Array.isArray(loaded) ? loaded : []),
      () => current && setEntries([]),
    );
    return () => {
      current = false;
    };
  }, [serverId]);

  if (!entries) return <p className="ss-muted">Lädt...</p>;
  return (
    <div className="ss-page">
      <h2>Audit-Log</h2>
      {entries.length === 0 ? (
        <p className="ss-muted">Noch keine Aktivitäten aufgezeichnet</p>
      ) : (
        <ul className="it-list">
          {entries.map((entry) => (
            <AuditLogRow key={entry.id} entry={entry} />
          ))}
        </ul>
      )}
    </div>
  );
}
