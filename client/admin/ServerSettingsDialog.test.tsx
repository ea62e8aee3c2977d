import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { config } from '../core/config';
import { deleteQuestion } from './CategoriesTab';
import { RENEW_QUESTION } from './InvitesTab';
import { reloadPage } from './reloadPage';
import type { ServerSettingsTabProps } from './ServerSettingsDialog';
import {
  fakeServerBackend,
  renderServerSettings,
  sentRequests,
  serverRoles,
  serverChannel,
  settle,
  tabPanel,
  testServer,
  type Backend,
} from './testing/serverSettingsHarness';

vi.mock('./reloadPage', () => ({ reloadPage: vi.fn() }));

let backend: Backend;
beforeEach(() => {
  backend = fakeServerBackend();
  vi.mocked(reloadPage).mockClear();
});
afterEach(() => backend.restore());

const tabs = () => screen.getAllByRole('tab').map((tab) => tab.textContent);
const openTab = (label: string) => userEvent.click(screen.getByRole('tab', { name: label }));

const OWN_TABS = [
  '⚙️ Übersicht',
  '🎭 Rollen',
  '👥 Mitglieder',
  '📁 Kategorien',
  '📨 Einladungen',
  '🌐 Sichtbarkeit',
  '🔨 Bans',
  '☠️ Gefahrenzone',
];

function RoleNames({ server, roles }: ServerSettingsTabProps) {
  return <p>{`${server.name}: ${roles.map((role) => role.name).join(', ')}`}</p>;
}
const Placeholder = () => <p>Webhooks hier</p>;

describe('frame and tabs', () => {
  it('lists its own tabs only, with the server name and the close button', async () => {
    renderServerSettings();
    const dialog = screen.getByRole('dialog', { name: 'Server-Einstellungen' });
    expect(tabs()).toEqual(OWN_TABS);
    expect(dialog).toHaveTextContent('Werkstatt');
    expect(screen.getByRole('tab', { name: '⚙️ Übersicht' })).toHaveAttribute('aria-selected', 'true');
    expect(within(tabPanel()).getByRole('heading', { name: 'Server-Übersicht' })).toBeInTheDocument();
    await settle();
    expect(sentRequests(backend)).toEqual(['GET /servers/s-1/roles']);
  });

  it("lists each given tab in its place and shows it with the server and the dialog's roles", async () => {
    renderServerSettings({ contents: { channels_perms: RoleNames, webhooks: Placeholder } });
    expect(tabs()).toEqual([
      '⚙️ Übersicht',
      '🎭 Rollen',
      '👥 Mitglieder',
      '📁 Kategorien',
      '🔒 Kanal-Rechte',
      '🔗 Webhooks',
      '📨 Einladungen',
      '🌐 Sichtbarkeit',
      '🔨 Bans',
      '☠️ Gefahrenzone',
    ]);
    await settle();
    await openTab('🔒 Kanal-Rechte');
    expect(tabPanel()).toHaveTextContent('Werkstatt: Admin, Moderator, Helfer, everyone');
    await openTab('🔗 Webhooks');
    expect(tabPanel()).toHaveTextContent('Webhooks hier');
  });

  it('closes with its button and with a click beside the box, not with one inside', async () => {
    const { onClose } = renderServerSettings();
    await userEvent.click(screen.getByRole('heading', { name: 'Server-Übersicht' }));
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole('button', { name: '✕ Schließen (ESC)' }));
    await userEvent.click(screen.getByRole('dialog', { name: 'Server-Einstellungen' }).parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('keeps a tab’s state when switching tabs', async () => {
    renderServerSettings();
    const nameField = screen.getByRole('textbox', { name: 'Server-Name' });
    await userEvent.clear(nameField);
    await userEvent.type(nameField, 'Halle');
    await openTab('🎭 Rollen');
    await openTab('⚙️ Übersicht');
    expect(screen.getByRole('textbox', { name: 'Server-Name' })).toHaveValue('Halle');
  });
});

describe('overview', () => {
  const withBanner = { ...testServer, banner: '/banners/b.png', banner_height: 120 as const };

  it('shows "Kein Banner" and no size choice for a server without banner', () => {
    renderServerSettings();
    expect(screen.getByTestId('server-banner')).toHaveTextContent('Kein Banner');
    expect(screen.queryByText('Banner-Größe in der Kanalliste')).not.toBeInTheDocument();
    expect(screen.getByTestId('server-icon-preview')).toHaveTextContent('W');
  });

  it('"Aus" and saving sends banner_height 0, says "Speichern..." meanwhile and "✓ Gespeichert!" after', async () => {
    let answerSave!: () => void;
    backend.answers.set(
      'PATCH /servers/s-1',
      () =>
        new Promise((resolve) => {
          answerSave = () => resolve({ status: 200, data: { ...withBanner, banner_height: 0 } });
        }),
    );
    const { onUpdate } = renderServerSettings({ server: withBanner });
    expect(screen.getByTestId('server-banner').style.backgroundImage).toBe(`url("${config.apiBaseUrl}/banners/b.png")`);
    expect(screen.getByRole('button', { name: 'Mittel' })).toHaveAttribute('aria-pressed', 'true');

    await userEvent.click(screen.getByRole('button', { name: 'Aus' }));
    expect(screen.getByRole('button', { name: 'Aus' })).toHaveAttribute('aria-pressed', 'true');
    expect(sentRequests(backend)).not.toContain('PATCH /servers/s-1');
    await userEvent.click(screen.getByRole('button', { name: 'Änderungen speichern' }));
    expect(screen.getByRole('button', { name: 'Speichern...' })).toBeDisabled();
    answerSave();
    await settle();

    const save = backend.requests.find((request) => request.url === '/servers/s-1');
    expect(save?.json).toEqual({ name: 'Werkstatt', description: 'Wir schrauben.', banner_height: 0 });
    expect(onUpdate).toHaveBeenCalledWith(expect.objectContaining({ banner_height: 0 }));
    expect(screen.getByRole('button', { name: 'Änderungen speichern' })).toBeEnabled();
    expect(screen.getByText('✓ Gespeichert!')).toBeInTheDocument();
  });

  it('a refused save shows nothing and hands nothing on', async () => {
    backend.answers.set('PATCH /servers/s-1', { status: 403, data: { error: 'Keine Berechtigung' } });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { onUpdate } = renderServerSettings();
    await userEvent.click(screen.getByRole('button', { name: 'Änderungen speichern' }));
    await settle();
    expect(onUpdate).not.toHaveBeenCalled();
    expect(screen.queryByText('✓ Gespeichert!')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Änderungen speichern' })).toBeEnabled();
  });

  it('a new icon shows at once with a cache-buster, and the server list reloads', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    vi.spyOn(Date, 'now').mockReturnValue(4242);
    backend.answers.set('POST /upload/server-icon/s-1', { status: 200, data: { icon: '/icons/neu.png' } });
    const { onUpdate, onRefresh } = renderServerSettings();
    await userEvent.upload(screen.getByLabelText('📷 Icon ändern'), new File(['x'], 'logo.png', { type: 'image/png' }));
    await settle();

    expect(within(screen.getByTestId('server-icon-preview')).getByRole('img')).toHaveAttribute(
      'src',
      `${config.apiBaseUrl}/icons/neu.png?t=4242`,
    );
    expect(onUpdate).toHaveBeenCalledWith(expect.objectContaining({ icon: '/icons/neu.png' }));
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });

  it('a new banner shows at once and brings the size choice', async () => {
    backend.answers.set('POST /upload/server-banner/s-1', { status: 200, data: { banner: '/banners/neu.png' } });
    const { onUpdate } = renderServerSettings();
    await userEvent.upload(screen.getByLabelText('🖼️ Banner ändern'), new File(['x'], 'b.png', { type: 'image/png' }));
    await settle();

    expect(onUpdate).toHaveBeenCalledWith({ ...testServer, banner: '/banners/neu.png' });
    expect(screen.getByTestId('server-banner')).not.toHaveTextContent('Kein Banner');
    expect(screen.getByRole('button', { name: 'Klein' })).toHaveAttribute('aria-pressed', 'true');
  });
});

describe('invites', () => {
  it('shows the permanent link, selects it on a click and copies it', async () => {
    const user = userEvent.setup();
    renderServerSettings();
    await user.click(screen.getByRole('tab', { name: '📨 Einladungen' }));
    const field = screen.getByRole<HTMLInputElement>('textbox', { name: 'Permanenter Invite-Link' });
    const link = `${window.location.origin}/invite/abc123`;
    expect(field).toHaveValue(link);
    expect(field).toHaveAttribute('readonly');

    await user.click(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, link.length]);
    await user.click(screen.getByRole('button', { name: '📋 Kopieren' }));
    expect(await navigator.clipboard.readText()).toBe(link);
  });
});

describe('invite renewal', () => {
  it('asks first, then shows and hands on the new link; the old one is gone', async () => {
    const user = userEvent.setup();
    const { onUpdate } = renderServerSettings();
    await user.click(screen.getByRole('tab', { name: '📨 Einladungen' }));
    const field = screen.getByRole('textbox', { name: 'Permanenter Invite-Link' });

    await user.click(screen.getByRole('button', { name: '🔄 Invite-Link erneuern' }));
    const question = await screen.findByRole('dialog', { name: 'Invite-Link erneuern?' });
    expect(question).toHaveTextContent(RENEW_QUESTION);
    await user.click(within(question).getByRole('button', { name: 'Abbrechen' }));
    expect(sentRequests(backend)).not.toContain('POST /servers/s-1/invite-code');

    backend.answers.set('POST /servers/s-1/invite-code', {
      status: 200,
      data: { ...testServer, invite_code: 'neu789' },
    });
    await user.click(screen.getByRole('button', { name: '🔄 Invite-Link erneuern' }));
    await user.click(
      within(await screen.findByRole('dialog', { name: 'Invite-Link erneuern?' })).getByRole('button', {
        name: 'Erneuern',
      }),
    );
    await settle();
    expect(sentRequests(backend).filter((request) => request.startsWith('POST'))).toEqual([
      'POST /servers/s-1/invite-code',
    ]);
    expect(onUpdate).toHaveBeenCalledWith({ ...testServer, invite_code: 'neu789' });
    expect(field).toHaveValue(`${window.location.origin}/invite/neu789`);
    await user.click(screen.getByRole('button', { name: '📋 Kopieren' }));
    expect(await navigator.clipboard.readText()).toBe(`${window.location.origin}/invite/neu789`);
  });

  it("shows the backend's refusal and keeps the link", async () => {
    const user = userEvent.setup();
    const { onUpdate } = renderServerSettings();
    backend.answers.set('POST /servers/s-1/invite-code', {
      status: 403,
      data: { error: 'Nur der Besitzer des Servers darf das.' },
    });
    await user.click(screen.getByRole('tab', { name: '📨 Einladungen' }));
    await user.click(screen.getByRole('button', { name: '🔄 Invite-Link erneuern' }));
    await user.click(
      within(await screen.findByRole('dialog', { name: 'Invite-Link erneuern?' })).getByRole('button', {
        name: 'Erneuern',
      }),
    );
    expect(await screen.findByRole('alert')).toHaveTextContent('Nur der Besitzer des Servers darf das.');
    expect(screen.getByRole('textbox', { name: 'Permanenter Invite-Link' })).toHaveValue(
      `${window.location.origin}/invite/abc123`,
    );
    expect(onUpdate).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: '🔄 Invite-Link erneuern' })).toBeEnabled();
  });
});

describe('categories', () => {
  const games = { id: 'k-1', name: 'Spiele', position: 1 };
  const music = { id: 'k-2', name: 'Musik', position: 0 };
  const listing = {
    status: 200,
    data: {
      categories: [games, music],
      channels: [
        { ...serverChannel('c-1', 'brett'), category_id: 'k-1' },
        { ...serverChannel('c-2', 'karten'), category_id: 'k-1' },
        { ...serverChannel('c-3', 'allgemein'), category_id: null },
      ],
    },
  };

  async function openCategories() {
    backend.answers.set('GET /servers/s-1/channels', listing);
    const user = userEvent.setup();
    renderServerSettings();
    await user.click(screen.getByRole('tab', { name: '📁 Kategorien' }));
    await screen.findByTestId('category-k-1');
    return user;
  }

  it('lists the categories in their order with their channel counts and renames one', async () => {
    const user = await openCategories();
    expect(screen.getAllByRole('listitem').map((row) => row.getAttribute('data-testid'))).toEqual([
      'category-k-2',
      'category-k-1',
    ]);
    const row = screen.getByTestId('category-k-1');
    expect(row).toHaveTextContent('2 Kanäle');
    expect(screen.getByTestId('category-k-2')).toHaveTextContent('0 Kanäle');
    const button = within(row).getByRole('button', { name: 'Umbenennen' });
    expect(button).toBeDisabled();

    const field = within(row).getByRole('textbox', { name: 'Name der Kategorie Spiele' });
    await user.clear(field);
    await user.type(field, '   ');
    await user.click(button);
    expect(within(row).getByRole('alert')).toHaveTextContent('Bitte gib einen Kategorienamen ein.');
    expect(sentRequests(backend).some((request) => request.startsWith('PATCH'))).toBe(false);

    backend.answers.set('PATCH /servers/s-1/categories/k-1', (request) => ({
      status: 200,
      data: { ...games, name: (request.json as { name: string }).name.trim() },
    }));
    await user.clear(field);
    await user.type(field, ' Brettspiele {Enter}');
    await settle();
    expect(backend.requests.at(-1)).toMatchObject({
      method: 'PATCH',
      url: '/servers/s-1/categories/k-1',
      json: { name: ' Brettspiele ' },
    });
    expect(within(row).getByRole('textbox', { name: 'Name der Kategorie Brettspiele' })).toHaveValue('Brettspiele');
    expect(within(row).queryByRole('alert')).toBeNull();
    expect(within(row).getByRole('button', { name: 'Umbenennen' })).toBeDisabled();
  });

  it('deletes a category after saying what becomes of its channels; a refusal keeps it', async () => {
    const user = await openCategories();
    const row = screen.getByTestId('category-k-1');
    backend.answers.set('DELETE /servers/s-1/categories/k-1', {
      status: 404,
      data: { error: 'Kategorie nicht gefunden.' },
    });
    await user.click(within(row).getByRole('button', { name: 'Löschen' }));
    const question = await screen.findByRole('dialog', { name: 'Kategorie löschen?' });
    expect(question).toHaveTextContent(deleteQuestion('Spiele', 2));
    await user.click(within(question).getByRole('button', { name: 'Löschen' }));
    expect(await within(row).findByRole('alert')).toHaveTextContent('Kategorie nicht gefunden.');

    backend.answers.delete('DELETE /servers/s-1/categories/k-1');
    await user.click(within(row).getByRole('button', { name: 'Löschen' }));
    await user.click(
      within(await screen.findByRole('dialog', { name: 'Kategorie löschen?' })).getByRole('button', {
        name: 'Löschen',
      }),
    );
    await settle();
    expect(screen.queryByTestId('category-k-1')).toBeNull();
    expect(screen.getByTestId('category-k-2')).toBeInTheDocument();
    expect(sentRequests(backend).filter((request) => request.startsWith('DELETE'))).toEqual([
      'DELETE /servers/s-1/categories/k-1',
      'DELETE /servers/s-1/categories/k-1',
    ]);
  });

  it.each([
    [0, 'Die Kategorie „Leer“ wird gelöscht. Sie enthält keine Kanäle.'],
    [1, 'Die Kategorie „Leer“ wird gelöscht. Ihr Kanal bleibt erhalten und steht danach ohne Kategorie.'],
    [3, 'Die Kategorie „Leer“ wird gelöscht. Ihre 3 Kanäle bleiben erhalten und stehen danach ohne Kategorie.'],
  ])('asks about a category with %i channels as %j', (count, text) => {
    expect(deleteQuestion('Leer', count)).toBe(text);
  });

  it('says when the server has no categories', async () => {
    backend.answers.set('GET /servers/s-1/channels', { status: 200, data: { channels: [], categories: [] } });
    renderServerSettings();
    await userEvent.click(screen.getByRole('tab', { name: '📁 Kategorien' }));
    expect(await screen.findByText(/Dieser Server hat noch keine Kategorien/)).toBeInTheDocument();
  });
});

describe('visibility', () => {
  it('flips the server public and back, each time telling the shell', async () => {
    const { onUpdate } = renderServerSettings();
    await openTab('🌐 Sichtbarkeit');
    await userEvent.click(screen.getByRole('button', { name: '○ Privat' }));
    await settle();
    expect(onUpdate).toHaveBeenLastCalledWith({ ...testServer, is_public: true });
    await userEvent.click(screen.getByRole('button', { name: '● Öffentlich' }));
    await settle();
    expect(onUpdate).toHaveBeenLastCalledWith({ ...testServer, is_public: false });

    const flips = backend.requests.filter((request) => request.url === '/servers/s-1/visibility');
    expect(flips.map((request) => [request.method, request.json])).toEqual([
      ['PATCH', { is_public: true }],
      ['PATCH', { is_public: false }],
    ]);
    expect(screen.getByRole('button', { name: '○ Privat' })).toBeInTheDocument();
  });

  it('a refused flip keeps the button as it was', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.answers.set('PATCH /servers/s-1/visibility', { status: 403 });
    const { onUpdate } = renderServerSettings();
    await openTab('🌐 Sichtbarkeit');
    await userEvent.click(screen.getByRole('button', { name: '○ Privat' }));
    await settle();
    expect(onUpdate).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: '○ Privat' })).toBeInTheDocument();
  });
});

describe('danger zone', () => {
  const deleteServer = async () => {
    await openTab('☠️ Gefahrenzone');
    await userEvent.click(screen.getByRole('button', { name: '🗑️ Server permanent löschen' }));
    return screen.findByRole('dialog', { name: 'Server löschen' });
  };

  it('asks with the server name, then deletes, closes and reloads the page', async () => {
    const { onClose } = renderServerSettings();
    const confirm = await deleteServer();
    expect(confirm).toHaveTextContent('Wirklich "Werkstatt" löschen? Das kann nicht rückgängig gemacht werden!');
    expect(sentRequests(backend)).not.toContain('DELETE /servers/s-1');

    await userEvent.click(within(confirm).getByRole('button', { name: 'Löschen' }));
    await settle();
    expect(sentRequests(backend)).toContain('DELETE /servers/s-1');
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(reloadPage).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['cancelled, nothing is sent', false],
    ['refused, the dialog stays', true],
  ])('%s', async (_name, confirmed) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.answers.set('DELETE /servers/s-1', { status: 403 });
    const { onClose } = renderServerSettings();
    const confirm = await deleteServer();
    await userEvent.click(within(confirm).getByRole('button', { name: confirmed ? 'Löschen' : 'Abbrechen' }));
    await settle();
    expect(sentRequests(backend).filter((request) => request === 'DELETE /servers/s-1')).toHaveLength(
      confirmed ? 1 : 0,
    );
    expect(onClose).not.toHaveBeenCalled();
    expect(reloadPage).not.toHaveBeenCalled();
  });
});

it('shows the roles it loaded to a given tab in list order', async () => {
  renderServerSettings({ contents: { emojis: RoleNames } });
  await settle();
  await openTab('😀 Emojis');
  expect(tabPanel()).toHaveTextContent(serverRoles.map((role) => role.name).join(', '));
});
