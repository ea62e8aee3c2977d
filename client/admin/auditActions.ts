// How the audit log shows each recorded action: its label, icon and colour.

export interface AuditActionLook {
  label: string;
  icon: string;
  colour: string;
}

const AUDIT_ACTIONS: Readonly<Record<string, AuditActionLook>> = {
  member_kicked: { label: 'Mitglied gekickt', icon: '👢', colour: '#f59e0b' },
  member_banned: { label: 'Mitglied gebannt', icon: '🔨', colour: '#ef4444' },
  member_unbanned: { label: 'Mitglied entbannt', icon: '✅', colour: '#22c55e' },
  channel_created: { label: 'Kanal erstellt', icon: '➕', colour: '#22c55e' },
  channel_deleted: { label: 'Kanal gelöscht', icon: '🗑️', colour: '#ef4444' },
  role_created: { label: 'Rolle erstellt', icon: '🎭', colour: '#8b5cf6' },
  role_updated: { label: 'Rolle bearbeitet', icon: '✏️', colour: '#3b82f6' },
  role_deleted: { label: 'Rolle gelöscht', icon: '🗑️', colour: '#ef4444' },
  server_updated: { label: 'Server aktualisiert', icon: '⚙️', colour: '#6b7280' },
  message_deleted: { label: 'Nachricht gelöscht', icon: '🗑️', colour: '#ef4444' },
};

/** The look of a known action; any other action shows its own key. */
export function auditActionLook(action: string): AuditActionLook {
  return Object.hasOwn(AUDIT_ACTIONS, action)
    ? AUDIT_ACTIONS[action]!
    : { label: action, icon: '📝', colour: '#6b7280' };
}

/** The details as JSON text, or null when there are none to show. */
export function auditDetailsText(details: unknown): string | null {
  if (!details || typeof details !== 'object' || Object.keys(details).length === 0) return null;
  return JSON.stringify(details);
}
