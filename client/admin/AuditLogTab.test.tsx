import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { recordRequests, type FakeAnswer } from '../core/testing/fakeBackend';
import { AUDIT_ACTIONS, auditActionLook, auditDetails } from './auditActions';
import { AuditLogTab, OLDER_FAILED } from './AuditLogTab';
import { AUDIT_LOG_PAGE, type AuditLogEntry } from './integrationRequests';

let restore = () => {};
afterEach(() => restore());

function showLog(answer: FakeAnswer | Promise<FakeAnswer>) {
  const recorded = recordRequests(() => answer);
  restore = recorded.restore;
  render(<AuditLogTab serverId="s-1" />);
  return recorded.requests;
}

const roleUpdated: AuditLogEntry = {
  id: 'a-1',
  action: 'role_updated',
  username: 'olga',
  details: { roleId: 'r-1', name: 'Moderator' },
  names: { 'r-1': 'Moderatorin' },
  created_at: '2026-03-04T10:15:00Z',
};
const unknown: AuditLogEntry = {
  id: 'a-2',
  action: 'emoji_added',
  username: '',
  details: {},
  created_at: '2026-03-03T08:00:00Z',
};

it.each([
  ['member_kicked', 'Mitglied gekickt', '👢', '#f59e0b'],
  ['member_banned', 'Mitglied gebannt', '🔨', '#ef4444'],
  ['member_unbanned', 'Mitglied entbannt', '✅', '#22c55e'],
  ['channel_created', 'Kanal erstellt', '➕', '#22c55e'],
  ['channel_deleted', 'Kanal gelöscht', '🗑️', '#ef4444'],
  ['role_created', 'Rolle erstellt', '🎭', '#8b5cf6'],
  ['role_updated', 'Rolle bearbeitet', '✏️', '#3b82f6'],
  ['role_deleted', 'Rolle gelöscht', '🗑️', '#ef4444'],
  ['server_updated', 'Server aktualisiert', '⚙️', '#6b7280'],
  ['message_deleted', 'Nachricht gelöscht', '🗑️', '#ef4444'],
  ['emoji_added', 'emoji_added', '📝', '#6b7280'],
  // A key that every object has is still an unknown action.
  ['toString', 'toString', '📝', '#6b7280'],
])('the action %j shows as %j with %s on %s', (action, label, icon, colour) => {
  expect(auditActionLook(action)).toEqual({ label, icon, colour });
});

it('shows "Lädt..." until the log arrives, then each entry in the order received', async () => {
  let answer: (result: FakeAnswer) => void = () => {};
  const requests = showLog(new Promise((resolve) => (answer = resolve)));
  expect(screen.getByText('Lädt...')).toBeInTheDocument();
  expect(screen.queryByRole('heading')).toBeNull();

  answer({ status: 200, data: [roleUpdated, unknown] });
  expect(await screen.findByRole('heading', { name: 'Audit-Log' })).toBeInTheDocument();
  expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual([
    `GET /servers/s-1/audit-log?limit=${AUDIT_LOG_PAGE}`,
  ]);

  const rows = screen.getAllByRole('listitem');
  expect(rows.map((row) => row.getAttribute('data-testid'))).toEqual(['audit-a-1', 'audit-a-2']);
  const [updated, other] = rows;
  expect(updated).toHaveTextContent(
    `✏️Rolle bearbeitet von olgaRolle: Moderatorin${new Date(roleUpdated.created_at).toLocaleString('de-DE')}`,
  );
  expect(screen.getByText('olga').tagName).toBe('STRONG');
  // The badge is the action's colour with the alpha "22", its border with "44".
  expect(updated?.querySelector('.it-audit-badge')).toHaveStyle({
    background: 'rgba(59, 130, 246, 0.133)',
    border: '1px solid rgba(59, 130, 246, 0.267)',
  });
  // No actor and no details: the raw key alone, with the fallback icon.
  expect(other).toHaveTextContent(`📝emoji_added${new Date(unknown.created_at).toLocaleString('de-DE')}`);
  expect(other).not.toHaveTextContent('von');
  expect(other?.querySelector('.it-audit-details')).toBeNull();
  // A short first page is the whole log.
  expect(screen.queryByRole('button', { name: 'Ältere laden' })).toBeNull();
});

it.each([
  ['an empty log', { status: 200, data: [] }],
  ['a failed load', { status: 403, data: { error: 'Keine Berechtigung' } }],
  ['no answer', 'network'],
] as [string, FakeAnswer][])('shows the empty state after %s', async (_case, answer) => {
  showLog(answer);
  await waitFor(() => expect(screen.getByText('Noch keine Aktivitäten aufgezeichnet')).toBeInTheDocument());
  expect(screen.getByRole('heading', { name: 'Audit-Log' })).toBeInTheDocument();
});

it('labels every action the backend can record', () => {
  const source = readFileSync(join(import.meta.dirname, '../../server/src/model/AuditAction.hpp'), 'utf8');
  const start = source.indexOf('kAuditActionKeys = {');
  const list = source.slice(start, source.indexOf('};', start));
  const recorded = [...list.matchAll(/"([a-z_]+)"/g)].map((match) => match[1]!);
  // As many keys as the enumeration has members: the parse read the whole list.
  const members = source.slice(source.indexOf('enum class AuditAction {'), start).match(/^\s+[A-Z]\w*,$/gm);
  expect(recorded.length).toBe(members?.length);
  expect(recorded.filter((action) => !Object.hasOwn(AUDIT_ACTIONS, action))).toEqual([]);
  // And nothing is labelled that the backend never writes.
  expect(Object.keys(AUDIT_ACTIONS).filter((action) => !recorded.includes(action))).toEqual([]);
  for (const action of recorded) expect(auditActionLook(action).label).not.toBe(action);
});

it.each<[string, Record<string, unknown>, Record<string, string>, string[]]>([
  ['member_kicked', { userId: 'u-1', username: 'alt' }, { 'u-1': 'neu' }, ['Mitglied: neu']],
  ['member_banned', { userId: 'u-1', username: 'alt', reason: 'Spam' }, {}, ['Mitglied: alt', 'Grund: Spam']],
  ['member_banned', { userId: 'u-1', reason: '' }, {}, ['Mitglied: gelöschtes Konto']],
  [
    'member_timed_out',
    { userId: 'u-1', username: 'olga', minutes: 10, until: '2026-03-04T10:25:00Z' },
    {},
    ['Mitglied: olga', 'Dauer: 10 Min.'],
  ],
  [
    'member_timed_out',
    { userId: 'u-1', username: 'olga', minutes: 0, until: null },
    {},
    ['Mitglied: olga', 'Dauer: aufgehoben'],
  ],
  [
    'member_role_added',
    { userId: 'u-1', roleId: 'r-1', name: 'Helfer' },
    { 'u-1': 'olga' },
    ['Mitglied: olga', 'Rolle: Helfer'],
  ],
  [
    'channel_created',
    { channelId: 'c-1', name: 'vorher', type: 'voice' },
    { 'c-1': 'nachher' },
    ['Kanal: #nachher', 'Art: Sprache'],
  ],
  ['channel_deleted', { channelId: 'c-1', name: 'weg' }, {}, ['Kanal: #weg']],
  ['channel_updated', { channelId: 'c-1' }, {}, ['Kanal: gelöschter Kanal']],
  [
    'channel_permissions_updated',
    { channelId: 'c-1', channelName: 'info', roleId: 'r-1', roleName: 'Gast', allow: 1, deny: 6 },
    {},
    ['Kanal: #info', 'Rolle: Gast', 'Erlaubt: Kanal sehen', 'Verboten: Nachrichten senden, Nachrichten verwalten'],
  ],
  [
    'category_updated',
    { categoryId: 'k-1', name: 'Neu', previousName: 'Alt' },
    { 'k-1': 'Neuer' },
    ['Kategorie: Neuer', 'Vorher: Alt'],
  ],
  ['category_deleted', { categoryId: 'k-1' }, {}, ['Kategorie: gelöschte Kategorie']],
  ['roles_reordered', { roleIds: ['r-1', 'r-2'] }, { 'r-1': 'Admin' }, ['Reihenfolge: Admin, gelöschte Rolle']],
  [
    'server_updated',
    { name: 'Werkstatt', previousName: 'Garage', description: '', banner_height: 0 },
    {},
    ['Name: Werkstatt', 'Vorher: Garage', 'Beschreibung: (leer)', 'Banner-Höhe: aus'],
  ],
  ['server_updated', { name: 'Werkstatt', icon: '/api/uploads/x.png' }, {}, ['Name: Werkstatt', 'Icon: neu']],
  ['server_updated', { is_public: true }, {}, ['Öffentlich: ja']],
  ['invite_renewed', {}, {}, []],
  [
    'message_deleted',
    { messageId: 'm-1', channelId: 'c-1', channelName: 'allgemein', author: 'olga' },
    {},
    ['Kanal: #allgemein', 'Verfasser: olga'],
  ],
  [
    'webhook_renewed',
    { webhookId: 'w-1', name: 'CI', channelId: 'c-1', channelName: 'bau' },
    { 'c-1': 'build' },
    ['Webhook: CI', 'Kanal: #build'],
  ],
  [
    'reaction_role_created',
    { messageId: 'm-1', emoji: '🎮', roleId: 'r-1', role: 'Spieler' },
    {},
    ['Reaktion: 🎮', 'Rolle: Spieler'],
  ],
  ['reaction_role_created', { messageId: 'm-1', pairs: 3 }, {}, ['Reaktionen: 3']],
  ['emoji_created', { emojiId: 'e-1', name: 'party' }, { 'e-1': 'feier' }, ['Emoji: :feier:']],
  ['sticker_deleted', { stickerId: 's-1', name: 'katze' }, {}, ['Sticker: katze']],
  [
    'automod_updated',
    { enabled: true, banned_words: 2, spam_enabled: false, spam_threshold: 5, spam_window_seconds: 10 },
    {},
    [
      'AutoMod: an',
      'Gesperrte Wörter: 2',
      'Spam-Schutz: aus',
      'Spam-Grenze: 5 Nachrichten',
      'Zeitfenster: 10 Sekunden',
    ],
  ],
  // A fact of a newer backend still reads, its id never.
  ['role_created', { roleId: 'r-1', name: 'Neu', sourceId: 'x-1', colour: '#fff' }, {}, ['Rolle: Neu', 'colour: #fff']],
])('%s with %j and the names %j', (action, details, names, lines) => {
  expect(auditDetails(action, details, names).map(({ label, value }) => `${label}: ${value}`)).toEqual(lines);
});

it.each([null, [], 'text', 7])('shows no details for %j', (details) => {
  expect(auditDetails('role_created', details)).toEqual([]);
});

const entry = (n: number): AuditLogEntry => ({
  id: `a-${n}`,
  action: 'channel_created',
  username: 'olga',
  details: { channelId: `c-${n}`, name: `kanal-${n}` },
  names: {},
  created_at: new Date(Date.UTC(2026, 0, 1, 0, 0, 1000 - n)).toISOString(),
});

it('loads older entries on "Ältere laden" after the last one shown, until a page is short', async () => {
  const first = Array.from({ length: AUDIT_LOG_PAGE }, (_, n) => entry(n));
  // The second page repeats the last entry (written meanwhile) and is the oldest.
  const second = [entry(AUDIT_LOG_PAGE - 1), entry(AUDIT_LOG_PAGE), entry(AUDIT_LOG_PAGE + 1)];
  let older: (answer: FakeAnswer) => void = () => {};
  let fail = true;
  const recorded = recordRequests((request) => {
    if (!request.url.includes('before=')) return { status: 200, data: first };
    if (fail) {
      fail = false;
      return { status: 500, data: { error: 'Interner Fehler' } };
    }
    return new Promise((resolve) => (older = resolve));
  });
  restore = recorded.restore;
  const user = userEvent.setup();
  render(<AuditLogTab serverId="s-1" />);
  const button = await screen.findByRole('button', { name: 'Ältere laden' });
  expect(screen.getAllByRole('listitem')).toHaveLength(AUDIT_LOG_PAGE);

  await user.click(button);
  expect(await screen.findByRole('alert')).toHaveTextContent(OLDER_FAILED);
  expect(screen.getAllByRole('listitem')).toHaveLength(AUDIT_LOG_PAGE);

  await user.click(screen.getByRole('button', { name: 'Ältere laden' }));
  expect(screen.getByRole('button', { name: 'Lädt...' })).toBeDisabled();
  expect(screen.queryByRole('alert')).toBeNull();
  const last = `a-${AUDIT_LOG_PAGE - 1}`;
  expect(recorded.requests.map((request) => request.url)).toEqual([
    `/servers/s-1/audit-log?limit=${AUDIT_LOG_PAGE}`,
    `/servers/s-1/audit-log?limit=${AUDIT_LOG_PAGE}&before=${last}`,
    `/servers/s-1/audit-log?limit=${AUDIT_LOG_PAGE}&before=${last}`,
  ]);
  older({ status: 200, data: second });
  await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(AUDIT_LOG_PAGE + 2));
  expect(
    screen
      .getAllByRole('listitem')
      .slice(-3)
      .map((row) => row.getAttribute('data-testid')),
  ).toEqual([`audit-${last}`, `audit-a-${AUDIT_LOG_PAGE}`, `audit-a-${AUDIT_LOG_PAGE + 1}`]);
  expect(screen.getByTestId(`audit-a-${AUDIT_LOG_PAGE + 1}`)).toHaveTextContent(`Kanal: #kanal-${AUDIT_LOG_PAGE + 1}`);
  expect(screen.queryByRole('button', { name: 'Ältere laden' })).toBeNull();
});
