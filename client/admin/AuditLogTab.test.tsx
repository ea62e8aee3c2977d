import { render, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { recordRequests, type FakeAnswer } from '../core/testing/fakeBackend';
import { auditActionLook } from './auditActions';
import { AuditLogTab } from './AuditLogTab';
import type { AuditLogEntry } from './integrationRequests';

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
  details: { role: 'Moderator', color: '#3b82f6' },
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
  expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual(['GET /servers/s-1/audit-log']);

  const rows = screen.getAllByRole('listitem');
  expect(rows.map((row) => row.getAttribute('data-testid'))).toEqual(['audit-a-1', 'audit-a-2']);
  const [updated, other] = rows;
  expect(updated).toHaveTextContent(
    `✏️Rolle bearbeitet von olga{"role":"Moderator","color":"#3b82f6"}${new Date(roleUpdated.created_at).toLocaleString('de-DE')}`,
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
  expect(other?.querySelector('code')).toBeNull();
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
