import { fireEvent, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ROLE_EDITOR_PERMISSIONS } from '../core/permissions';
import {
  admin,
  everyone,
  fakeServerBackend,
  helper,
  mod,
  renderServerSettings,
  sentRequests,
  settle,
  type Backend,
} from './testing/serverSettingsHarness';

let backend: Backend;
beforeEach(() => {
  backend = fakeServerBackend();
});
afterEach(() => backend.restore());

async function openRoles() {
  const callbacks = renderServerSettings();
  await settle();
  await userEvent.click(screen.getByRole('tab', { name: '🎭 Rollen' }));
  return callbacks;
}

const row = (id: string) => screen.getByTestId(`role-row-${id}`);
/** The rows' texts from top to bottom. */
const rows = () =>
  [...screen.getByTestId('role-list').querySelectorAll('[data-testid^="role-row-"]')].map((entry) => entry.textContent);
const selectedRows = () =>
  [...screen.getByTestId('role-list').querySelectorAll('.selected')].map((entry) => entry.getAttribute('data-testid'));
const editor = () => screen.queryByTestId('role-editor');
const reorders = () =>
  backend.requests.filter((request) => request.url === '/servers/s-1/roles/reorder').map((request) => request.json);

function drag(fromId: string, toId: string) {
  fireEvent.dragStart(row(fromId));
  fireEvent.dragOver(row(toId));
  fireEvent.drop(row(toId));
  fireEvent.dragEnd(row(fromId));
}

describe('role list', () => {
  it('shows the ordinary roles in loaded order, "@everyone" apart and last; the first is selected, none edited', async () => {
    backend.roles = [everyone, admin, mod, helper];
    await openRoles();
    expect(rows()).toEqual(['⠿🛡️Admin', '⠿Moderator', '⠿Helfer', '@everyone']);
    expect(selectedRows()).toEqual(['role-row-r-all']);
    expect(editor()).toBeNull();
    expect(row('r-admin')).toHaveAttribute('draggable', 'true');
    expect(row('r-all')).not.toHaveAttribute('draggable');
  });

  it('"+ Neu" creates "Neue Rolle" in "#99aab5" with bits 1 and 2, then selects and edits it', async () => {
    await openRoles();
    await userEvent.click(screen.getByRole('button', { name: '+ Neu' }));
    await settle();

    const create = backend.requests.find((request) => request.method === 'POST');
    expect(create?.url).toBe('/servers/s-1/roles');
    expect(create?.json).toEqual({ name: 'Neue Rolle', color: '#99aab5', permissions: 3 });
    expect(rows()).toEqual(['⠿🛡️Admin', '⠿Moderator', '⠿Helfer', '⠿Neue Rolle', '@everyone']);
    expect(selectedRows()).toEqual(['role-row-r-new']);
    expect(within(editor()!).getByRole('textbox', { name: 'Name' })).toHaveValue('Neue Rolle');
  });

  it('a refused "+ Neu" adds nothing', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.answers.set('POST /servers/s-1/roles', { status: 403 });
    await openRoles();
    await userEvent.click(screen.getByRole('button', { name: '+ Neu' }));
    await settle();
    expect(rows()).toEqual(['⠿🛡️Admin', '⠿Moderator', '⠿Helfer', '@everyone']);
    expect(editor()).toBeNull();
  });

  it('the everyone role can be edited but not renamed or deleted', async () => {
    await openRoles();
    await userEvent.click(row('r-all'));
    expect(within(editor()!).getByRole('textbox', { name: 'Name' })).toBeDisabled();
    expect(within(editor()!).queryByRole('button', { name: 'Löschen' })).toBeNull();

    await userEvent.click(row('r-help'));
    expect(within(editor()!).getByRole('textbox', { name: 'Name' })).toBeEnabled();
    expect(within(editor()!).getByRole('button', { name: 'Löschen' })).toBeInTheDocument();
  });
});

describe('order by drag and drop', () => {
  it.each([
    ['the top role onto the third row goes third', 'r-admin', 'r-help', ['r-mod', 'r-help', 'r-admin']],
    ['the third role onto the top row goes first', 'r-help', 'r-admin', ['r-help', 'r-admin', 'r-mod']],
    ['a role moved down lands below its target', 'r-admin', 'r-mod', ['r-mod', 'r-admin', 'r-help']],
  ])('%s, and "@everyone" stays last', async (_name, from, to, order) => {
    await openRoles();
    drag(from, to);
    await settle();

    expect(reorders()).toEqual([{ roleIds: order }]);
    const names = { 'r-admin': '⠿🛡️Admin', 'r-mod': '⠿Moderator', 'r-help': '⠿Helfer' } as Record<string, string>;
    expect(rows()).toEqual([...order.map((id) => names[id]), '@everyone']);
  });

  it('dims the dragged row and draws the accent line over the row beneath the pointer', async () => {
    await openRoles();
    fireEvent.dragStart(row('r-admin'));
    expect(row('r-admin').style.opacity).toBe('0.4');
    fireEvent.dragOver(row('r-help'));
    expect(row('r-help')).toHaveClass('drag-over');
    fireEvent.dragLeave(row('r-help'));
    expect(row('r-help')).not.toHaveClass('drag-over');
    fireEvent.dragOver(row('r-mod'));
    fireEvent.dragEnd(row('r-admin'));
    expect(row('r-admin').style.opacity).toBe('');
    expect(row('r-mod')).not.toHaveClass('drag-over');
    expect(reorders()).toEqual([]);
  });

  it('dropping on the everyone row or on itself sends nothing', async () => {
    await openRoles();
    drag('r-admin', 'r-all');
    drag('r-mod', 'r-mod');
    await settle();
    expect(reorders()).toEqual([]);
    expect(rows()).toEqual(['⠿🛡️Admin', '⠿Moderator', '⠿Helfer', '@everyone']);
  });
});

describe('deleting a role', () => {
  it('asks first, then deletes and selects the role that stood first before', async () => {
    await openRoles();
    await userEvent.click(row('r-mod'));
    await userEvent.click(within(editor()!).getByRole('button', { name: 'Löschen' }));
    const confirm = await screen.findByRole('dialog', { name: 'Rolle löschen' });
    expect(confirm).toHaveTextContent('Rolle wirklich löschen?');
    expect(sentRequests(backend)).not.toContain('DELETE /servers/s-1/roles/r-mod');

    await userEvent.click(within(confirm).getByRole('button', { name: 'Löschen' }));
    await settle();
    expect(sentRequests(backend)).toContain('DELETE /servers/s-1/roles/r-mod');
    expect(rows()).toEqual(['⠿🛡️Admin', '⠿Helfer', '@everyone']);
    expect(selectedRows()).toEqual(['role-row-r-admin']);
    expect(editor()).toBeNull();
  });

  it.each([
    ['cancelled', 'Abbrechen', { status: 200 }],
    ['refused', 'Löschen', { status: 403 }],
  ] as const)('%s, the role stays', async (_name, button, answer) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.answers.set('DELETE /servers/s-1/roles/r-mod', answer);
    await openRoles();
    await userEvent.click(row('r-mod'));
    await userEvent.click(within(editor()!).getByRole('button', { name: 'Löschen' }));
    await userEvent.click(
      within(await screen.findByRole('dialog', { name: 'Rolle löschen' })).getByRole('button', { name: button }),
    );
    await settle();
    expect(rows()).toEqual(['⠿🛡️Admin', '⠿Moderator', '⠿Helfer', '@everyone']);
    expect(selectedRows()).toEqual(['role-row-r-mod']);
    expect(editor()).not.toBeNull();
  });
});

describe('role editor', () => {
  it('lists the permissions from 256 down to 1 and ticks the held ones', async () => {
    await openRoles();
    await userEvent.click(row('r-mod'));
    const permissions = within(editor()!).getAllByRole('checkbox');
    expect(permissions.map((entry) => entry.getAttribute('data-testid'))).toEqual(
      ROLE_EDITOR_PERMISSIONS.map((permission) => `permission-${permission.bit}`),
    );
    expect(permissions[0]).toHaveTextContent(
      'Voice-Limit ignorierenKann Voice-Channels auch bei vollem User-Limit betreten',
    );
    const ticked = permissions.filter((entry) => entry.textContent?.endsWith('✓'));
    expect(ticked.map((entry) => entry.getAttribute('data-testid'))).toEqual(['permission-16', 'permission-8']);
  });

  it('changes only the copy until "Speichern", which sends the whole role and shows "✓ Gespeichert!"', async () => {
    await openRoles();
    await userEvent.click(row('r-mod'));
    const form = within(editor()!);
    const name = form.getByRole('textbox', { name: 'Name' });
    await userEvent.clear(name);
    await userEvent.type(name, 'Wache');
    await userEvent.click(form.getByRole('button', { name: '#f59e0b' }));
    await userEvent.click(form.getByRole('switch', { name: 'Mitglieder separat anzeigen' }));
    await userEvent.click(form.getByTestId('permission-8'));
    await userEvent.click(form.getByTestId('permission-1'));
    await userEvent.click(form.getByRole('button', { name: 'Icon wählen' }));
    await userEvent.click(within(screen.getByRole('dialog', { name: 'Emojis' })).getByRole('button', { name: '🔥' }));

    expect(form.getByRole('switch', { name: 'Mitglieder separat anzeigen' })).toHaveTextContent('AN');
    expect(form.getByRole('switch', { name: 'Erwähnbar' })).toHaveTextContent('AUS');
    expect(editor()).toHaveTextContent('Diese Rolle kann mit @Wache erwähnt werden');
    expect(screen.queryByRole('dialog', { name: 'Emojis' })).toBeNull();
    expect(row('r-mod')).toHaveTextContent('Moderator');
    expect(backend.requests.filter((request) => request.method === 'PATCH')).toEqual([]);

    await userEvent.click(form.getByRole('button', { name: 'Speichern' }));
    await settle();
    const save = backend.requests.find((request) => request.method === 'PATCH');
    expect(save?.url).toBe('/servers/s-1/roles/r-mod');
    expect(save?.json).toEqual({ ...mod, name: 'Wache', color: '#f59e0b', hoist: true, permissions: 17, icon: '🔥' });
    expect(row('r-mod')).toHaveTextContent('🔥Wache');
    expect(selectedRows()).toEqual(['role-row-r-mod']);
    expect(editor()).toBeNull();
    expect(screen.getByText('✓ Gespeichert!')).toBeInTheDocument();
  });

  it('"Entfernen" takes the icon off and "Abbrechen" drops the changes unsent', async () => {
    await openRoles();
    await userEvent.click(row('r-admin'));
    const form = within(editor()!);
    expect(form.getByRole('button', { name: 'Icon wählen' })).toHaveTextContent('🛡️');
    await userEvent.click(form.getByRole('button', { name: 'Entfernen' }));
    expect(form.getByRole('button', { name: 'Icon wählen' })).toHaveTextContent('➕');
    expect(form.queryByRole('button', { name: 'Entfernen' })).toBeNull();

    await userEvent.click(form.getByRole('button', { name: 'Abbrechen' }));
    expect(editor()).toBeNull();
    expect(row('r-admin')).toHaveTextContent('🛡️Admin');
    expect(backend.requests.filter((request) => request.method !== 'GET')).toEqual([]);
  });

  it('a refused save keeps the editor open with the changes', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.answers.set('PATCH /servers/s-1/roles/r-help', { status: 403 });
    await openRoles();
    await userEvent.click(row('r-help'));
    await userEvent.click(within(editor()!).getByRole('switch', { name: 'Erwähnbar' }));
    await userEvent.click(within(editor()!).getByRole('button', { name: 'Speichern' }));
    await settle();
    expect(within(editor()!).getByRole('switch', { name: 'Erwähnbar' })).toHaveTextContent('AN');
    expect(screen.queryByText('✓ Gespeichert!')).toBeNull();
    expect(row('r-help')).toHaveTextContent('Helfer');
  });
});
