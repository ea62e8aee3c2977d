// How the audit log shows each recorded action: its label, icon and colour, and its details as German
// lines that name members, channels and roles by name. The backend answers with each entry the names that
// what it names by id has now; a thing that is gone reads by the name the entry recorded, or as gone.
import { OVERWRITE_EDITOR_PERMISSIONS } from '../core/permissions';

export interface AuditActionLook {
  label: string;
  icon: string;
  colour: string;
}

const ADDED = '#22c55e';
const CHANGED = '#3b82f6';
const REMOVED = '#ef4444';
const WARNED = '#f59e0b';
const ROLES = '#8b5cf6';
const SETTINGS = '#6b7280';

/** Every action the backend records (server/src/model/AuditAction.hpp lists them). */
export const AUDIT_ACTIONS: Readonly<Record<string, AuditActionLook>> = {
  member_kicked: { label: 'Mitglied gekickt', icon: '👢', colour: WARNED },
  member_banned: { label: 'Mitglied gebannt', icon: '🔨', colour: REMOVED },
  member_unbanned: { label: 'Mitglied entbannt', icon: '✅', colour: ADDED },
  member_timed_out: { label: 'Timeout geändert', icon: '⏳', colour: WARNED },
  member_role_added: { label: 'Rolle vergeben', icon: '🎭', colour: ROLES },
  member_role_removed: { label: 'Rolle entzogen', icon: '🎭', colour: SETTINGS },
  channel_created: { label: 'Kanal erstellt', icon: '➕', colour: ADDED },
  channel_updated: { label: 'Kanal bearbeitet', icon: '✏️', colour: CHANGED },
  channel_deleted: { label: 'Kanal gelöscht', icon: '🗑️', colour: REMOVED },
  channel_permissions_updated: { label: 'Kanal-Rechte geändert', icon: '🔒', colour: CHANGED },
  category_created: { label: 'Kategorie erstellt', icon: '📁', colour: ADDED },
  category_updated: { label: 'Kategorie umbenannt', icon: '✏️', colour: CHANGED },
  category_deleted: { label: 'Kategorie gelöscht', icon: '🗑️', colour: REMOVED },
  role_created: { label: 'Rolle erstellt', icon: '🎭', colour: ROLES },
  role_updated: { label: 'Rolle bearbeitet', icon: '✏️', colour: CHANGED },
  role_deleted: { label: 'Rolle gelöscht', icon: '🗑️', colour: REMOVED },
  roles_reordered: { label: 'Rollen neu geordnet', icon: '↕️', colour: ROLES },
  server_updated: { label: 'Server aktualisiert', icon: '⚙️', colour: SETTINGS },
  invite_renewed: { label: 'Invite-Link erneuert', icon: '📨', colour: CHANGED },
  message_deleted: { label: 'Nachricht gelöscht', icon: '🗑️', colour: REMOVED },
  webhook_created: { label: 'Webhook erstellt', icon: '🔗', colour: ADDED },
  webhook_renewed: { label: 'Webhook-Adresse erneuert', icon: '🔗', colour: CHANGED },
  webhook_deleted: { label: 'Webhook gelöscht', icon: '🗑️', colour: REMOVED },
  reaction_role_created: { label: 'Reaktionsrolle erstellt', icon: '🎟️', colour: ADDED },
  reaction_role_deleted: { label: 'Reaktionsrolle entfernt', icon: '🎟️', colour: REMOVED },
  emoji_created: { label: 'Emoji hinzugefügt', icon: '😀', colour: ADDED },
  emoji_deleted: { label: 'Emoji gelöscht', icon: '🗑️', colour: REMOVED },
  sticker_created: { label: 'Sticker hinzugefügt', icon: '🖼️', colour: ADDED },
  sticker_deleted: { label: 'Sticker gelöscht', icon: '🗑️', colour: REMOVED },
  automod_updated: { label: 'AutoMod geändert', icon: '🛡️', colour: SETTINGS },
};

/** The look of a known action; any other action shows its own key. */
export function auditActionLook(action: string): AuditActionLook {
  return Object.hasOwn(AUDIT_ACTIONS, action)
    ? AUDIT_ACTIONS[action]!
    : { label: action, icon: '📝', colour: '#6b7280' };
}

/** One fact of an entry: "Kanal: #allgemein". */
export interface AuditDetail {
  label: string;
  value: string;
}

type Details = Record<string, unknown>;
type Names = Record<string, string>;

const textOf = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

/** What each id key names, how it reads, and which recorded field held its name at the time. */
interface Subject {
  label: string;
  gone: string;
  /** The recorded names, first found first; "name" only where the entry's action is about this thing. */
  recorded: (details: Details, action: string) => unknown[];
  format?: (name: string) => string;
}

const SUBJECTS: Readonly<Record<string, Subject>> = {
  userId: { label: 'Mitglied', gone: 'gelöschtes Konto', recorded: (details) => [details.username] },
  channelId: {
    label: 'Kanal',
    gone: 'gelöschter Kanal',
    recorded: (details, action) => [details.channelName, action.startsWith('channel_') ? details.name : undefined],
    format: (name) => `#${name}`,
  },
  categoryId: { label: 'Kategorie', gone: 'gelöschte Kategorie', recorded: (details) => [details.name] },
  roleId: {
    label: 'Rolle',
    gone: 'gelöschte Rolle',
    recorded: (details, action) => [
      details.roleName,
      details.role,
      action.startsWith('role_') || action.startsWith('member_role_') ? details.name : undefined,
    ],
  },
  webhookId: { label: 'Webhook', gone: 'gelöschter Webhook', recorded: (details) => [details.name] },
  emojiId: {
    label: 'Emoji',
    gone: 'gelöschtes Emoji',
    recorded: (details) => [details.name],
    format: (name) => `:${name}:`,
  },
  stickerId: { label: 'Sticker', gone: 'gelöschter Sticker', recorded: (details) => [details.name] },
};

/** The keys whose value is only another subject's name at the time, read through that subject. */
const NAME_KEYS = new Set(['name', 'username', 'channelName', 'roleName', 'role']);

const yesNo = (value: unknown) => (value ? 'ja' : 'nein');
const onOff = (value: unknown) => (value ? 'an' : 'aus');

const CHANNEL_TYPES: Readonly<Record<string, string>> = { text: 'Text', voice: 'Sprache', forum: 'Forum' };

function permissionList(bits: unknown): string {
  if (typeof bits !== 'number' || bits === 0) return 'nichts';
  const labels = OVERWRITE_EDITOR_PERMISSIONS.filter((entry) => (bits & entry.bit) !== 0).map((entry) => entry.label);
  return labels.length > 0 ? labels.join(', ') : String(bits);
}

/** The other facts the backend records, each with its German label and how its value reads. */
const FACTS: Readonly<Record<string, { label: string; value: (value: unknown, details: Details) => string | null }>> = {
  author: { label: 'Verfasser', value: (value) => textOf(value) ?? null },
  reason: { label: 'Grund', value: (value) => textOf(value) ?? null },
  minutes: {
    label: 'Dauer',
    value: (value, details) => (details.until && typeof value === 'number' ? `${value} Min.` : 'aufgehoben'),
  },
  type: { label: 'Art', value: (value) => CHANNEL_TYPES[String(value)] ?? String(value) },
  emoji: { label: 'Reaktion', value: (value) => textOf(value) ?? null },
  pairs: { label: 'Reaktionen', value: (value) => String(value) },
  allow: { label: 'Erlaubt', value: permissionList },
  deny: { label: 'Verboten', value: permissionList },
  is_public: { label: 'Öffentlich', value: yesNo },
  previousName: { label: 'Vorher', value: (value) => textOf(value) ?? null },
  description: { label: 'Beschreibung', value: (value) => textOf(value) ?? '(leer)' },
  banner_height: { label: 'Banner-Höhe', value: (value) => (value === 0 ? 'aus' : `${String(value)} px`) },
  icon: { label: 'Icon', value: () => 'neu' },
  banner: { label: 'Banner', value: () => 'neu' },
  enabled: { label: 'AutoMod', value: onOff },
  banned_words: { label: 'Gesperrte Wörter', value: (value) => String(value) },
  spam_enabled: { label: 'Spam-Schutz', value: onOff },
  spam_threshold: { label: 'Spam-Grenze', value: (value) => `${String(value)} Nachrichten` },
  spam_window_seconds: { label: 'Zeitfenster', value: (value) => `${String(value)} Sekunden` },
};

function subjectName(subject: Subject, id: string, details: Details, action: string, names: Names): string {
  const name =
    (Object.hasOwn(names, id) ? textOf(names[id]) : undefined) ??
    subject.recorded(details, action).map(textOf).find(Boolean);
  if (!name) return subject.gone;
  return subject.format ? subject.format(name) : name;
}

const isPrimitive = (value: unknown) => ['string', 'number', 'boolean'].includes(typeof value);

/**
 * The entry's details as lines to read, in the order recorded: what it concerned by the name it has now
 * (`names`, from the backend) or had then, and its other facts in German. Ids themselves are never shown.
 */
export function auditDetails(action: string, details: unknown, names: unknown = {}): AuditDetail[] {
  if (!details || typeof details !== 'object' || Array.isArray(details)) return [];
  const facts = details as Details;
  const known: Names = names && typeof names === 'object' ? (names as Names) : {};
  const hasSubject = Object.keys(facts).some((key) => Object.hasOwn(SUBJECTS, key));
  const lines: AuditDetail[] = [];
  for (const [key, value] of Object.entries(facts)) {
    if (Object.hasOwn(SUBJECTS, key) && typeof value === 'string') {
      const subject = SUBJECTS[key]!;
      lines.push({ label: subject.label, value: subjectName(subject, value, facts, action, known) });
    } else if (key === 'roleIds' && Array.isArray(value)) {
      const roles = value.map((id) => subjectName(SUBJECTS.roleId!, String(id), {}, '', known));
      lines.push({ label: 'Reihenfolge', value: roles.join(', ') || 'keine Rollen' });
    } else if (Object.hasOwn(FACTS, key)) {
      const fact = FACTS[key]!;
      const text = fact.value(value, facts);
      if (text !== null) lines.push({ label: fact.label, value: text });
    } else if (key === 'name' && !hasSubject) {
      // A server's own name: the entry concerns nothing else.
      if (textOf(value)) lines.push({ label: 'Name', value: String(value) });
    } else if (NAME_KEYS.has(key) || key.endsWith('Id') || key.endsWith('Ids') || key === 'until') {
      continue;
    } else if (isPrimitive(value)) {
      lines.push({ label: key, value: String(value) });
    }
  }
  return lines;
}
