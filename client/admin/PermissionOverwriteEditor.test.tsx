import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, vi } from 'vitest';
import type { PermissionOverwrite, Role } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { PermissionOverwriteEditor } from './PermissionOverwriteEditor';
import { serverChannel } from './testing/serverSettingsHarness';

const everyone: Role = { id: 'r-all', name: 'everyone', color: '#99aab5', position: 0 };
const mods: Role = { id: 'r-mod', name: 'Mods', color: '#22aa44', position: 2 };
const guests: Role = { id: 'r-gast', name: 'Gäste', color: '#aa2244', position: 1 };
const roles = [everyone, mods, guests];

const general = serverChannel('c-1', 'allgemein');
const voice = serverChannel('c-2', 'sprache', 'voice');
const rules = serverChannel('c-3', 'regeln');

/** What the fake backend answers per path; a function can hold its answer back. */
type Routes = Record<string, FakeAnswer | (() => Promise<FakeAnswer>)>;

let restore = () => {};
afterEach(() => restore());

function backend(routes: Routes): RecordedRequest[] {
  const recorded = recordRequests((request) => {
    if (request.method === 'PUT') return { status: 204 };
    const route = routes[request.url];
    if (route === undefined) return { status: 404, data: { error: 'Unbekannt' } };
    return typeof route === 'function' ? route() : route;
  });
  restore = recorded.restore;
  return recorded.requests;
}

const overwrites = (...list: PermissionOverwrite[]): FakeAnswer => ({ status: 200, data: list });

/** An answer held back until the test releases it; the release waits until every reaction to it has run. */
function heldBack() {
  let resolve: (answer: FakeAnswer) => void = () => {};
  const answer = new Promise<FakeAnswer>((settle) => (resolve = settle));
  const release = (given: FakeAnswer) => {
    resolve(given);
    return new Promise<void>((done) => setTimeout(done, 0));
  };
  return { route: () => answer, release };
}

const rolesColumn = () => within(screen.getByRole('region', { name: 'Rollen' }));
const row = (label: string) => within(screen.getByRole('group', { name: label }));
const click = (label: string, text: '✓' | '–' | '✕') => userEvent.click(row(label).getByRole('button', { name: text }));

/** The pressed button of every row, in row order. */
function states(): string[] {
  return screen.getAllByRole('group').map((group) => {
    const pressed = within(group).queryByRole('button', { pressed: true });
    return `${group.getAttribute('aria-label')} ${pressed?.textContent ?? '?'}`;
  });
}

const puts = (requests: RecordedRequest[]) =>
  requests.filter((request) => request.method === 'PUT').map((request) => [request.url, request.json]);

it('fixed to a channel, opens on the first role besides everyone and shows its loaded states in bit order', async () => {
  backend({ '/channels/c-1/permissions': overwrites({ role_id: 'r-mod', allow: 4 | 256, deny: 1 }) });
  const { rerender } = render(<PermissionOverwriteEditor serverId="s-1" roles={[]} channel={general} />);
  // The roles arrive after the editor: it chooses as soon as they are known.
  rerender(<PermissionOverwriteEditor serverId="s-1" roles={roles} channel={general} />);

  expect(await screen.findByRole('heading', { name: '#allgemein → Mods' })).toBeInTheDocument();
  await waitFor(() => expect(row('Kanal sehen').getByRole('button', { name: '✕' })).toBeEnabled());
  expect(states()).toEqual([
    'Kanal sehen ✕',
    'Nachrichten senden –',
    'Nachrichten verwalten ✓',
    'Mitglieder kicken –',
    'Mitglieder bannen –',
    'Kanäle verwalten –',
    'Rollen verwalten –',
    'Administrator –',
    'Voice-Limit ignorieren ✓',
  ]);
  expect(
    rolesColumn()
      .getAllByRole('button')
      .map((button) => button.textContent),
  ).toEqual(['everyone', 'Mods', 'Gäste']);
  expect(screen.queryByText('Kanal-Berechtigungen')).toBeNull();
  expect(screen.queryByRole('region', { name: 'Kanäle' })).toBeNull();
});

it('falls back to the everyone role when it is the only one', async () => {
  backend({ '/channels/c-1/permissions': overwrites() });
  render(<PermissionOverwriteEditor serverId="s-1" roles={[everyone]} channel={general} />);
  expect(await screen.findByRole('heading', { name: '#allgemein → everyone' })).toBeInTheDocument();
});

it('withholds "Nachrichten senden" from everyone, then leaves it neutral again, saving each', async () => {
  const requests = backend({ '/channels/c-1/permissions': overwrites({ role_id: 'r-all', allow: 1 | 2, deny: 0 }) });
  render(<PermissionOverwriteEditor serverId="s-1" roles={roles} channel={general} />);
  await userEvent.click(await rolesColumn().findByRole('button', { name: 'everyone' }));
  await waitFor(() =>
    expect(row('Nachrichten senden').getByRole('button', { name: '✓' })).toHaveAttribute('aria-pressed', 'true'),
  );

  await click('Nachrichten senden', '✕');
  expect(row('Nachrichten senden').getByRole('button', { name: '✕' })).toHaveAttribute('aria-pressed', 'true');
  expect(puts(requests)).toEqual([]);
  await userEvent.click(screen.getByRole('button', { name: 'Berechtigungen speichern' }));
  await click('Nachrichten senden', '–');
  await userEvent.click(screen.getByRole('button', { name: 'Berechtigungen speichern' }));

  expect(puts(requests)).toEqual([
    ['/channels/c-1/permissions/r-all', { allow: 1, deny: 2 }],
    ['/channels/c-1/permissions/r-all', { allow: 1, deny: 0 }],
  ]);
});

it('keeps the edits of every role but stores only the role chosen while saving', async () => {
  const requests = backend({ '/channels/c-1/permissions': overwrites() });
  render(<PermissionOverwriteEditor serverId="s-1" roles={roles} channel={general} />);
  await waitFor(() => expect(row('Administrator').getByRole('button', { name: '✓' })).toBeEnabled());

  await click('Administrator', '✓');
  await userEvent.click(rolesColumn().getByRole('button', { name: 'Gäste' }));
  expect(row('Administrator').getByRole('button', { name: '–' })).toHaveAttribute('aria-pressed', 'true');
  await click('Mitglieder bannen', '✕');
  await userEvent.click(screen.getByRole('button', { name: 'Berechtigungen speichern' }));
  expect(puts(requests)).toEqual([['/channels/c-1/permissions/r-gast', { allow: 0, deny: 16 }]]);

  // The first role's edit is still there, unsaved.
  await userEvent.click(rolesColumn().getByRole('button', { name: 'Mods' }));
  expect(row('Administrator').getByRole('button', { name: '✓' })).toHaveAttribute('aria-pressed', 'true');
  expect(puts(requests)).toHaveLength(1);
});

it('shows "Speichern..." while saving and nothing when the save fails', async () => {
  const answer = heldBack();
  const recorded = recordRequests((request) => (request.method === 'PUT' ? answer.route() : { status: 200, data: [] }));
  restore = recorded.restore;
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  render(<PermissionOverwriteEditor serverId="s-1" roles={roles} channel={general} />);
  await waitFor(() => expect(screen.getByRole('button', { name: 'Berechtigungen speichern' })).toBeEnabled());

  await userEvent.click(screen.getByRole('button', { name: 'Berechtigungen speichern' }));
  expect(screen.getByRole('button', { name: 'Speichern...' })).toBeDisabled();
  await act(() => answer.release({ status: 500, data: { error: 'Kaputt' } }));

  expect(await screen.findByRole('button', { name: 'Berechtigungen speichern' })).toBeEnabled();
  expect(screen.queryByText('Kaputt')).toBeNull();
  expect(screen.queryByRole('alert')).toBeNull();
});

it('without a fixed channel lists the channels, opens the first and reloads on every switch', async () => {
  const requests = backend({
    '/servers/s-1/channels': { status: 200, data: { channels: [general, voice], categories: [] } },
    '/channels/c-1/permissions': overwrites({ role_id: 'r-gast', allow: 0, deny: 2 }),
    '/channels/c-2/permissions': overwrites({ role_id: 'r-gast', allow: 256, deny: 0 }),
  });
  render(<PermissionOverwriteEditor serverId="s-1" roles={roles} />);

  expect(screen.getByRole('heading', { name: 'Kanal-Berechtigungen' })).toBeInTheDocument();
  const channels = within(screen.getByRole('region', { name: 'Kanäle' }));
  expect((await channels.findAllByRole('button')).map((button) => button.textContent)).toEqual([
    '# allgemein',
    '🔊 sprache',
  ]);
  await waitFor(() =>
    expect(channels.getByRole('button', { name: '# allgemein' })).toHaveAttribute('aria-pressed', 'true'),
  );
  // No role is chosen until the user clicks one.
  expect(screen.queryByRole('group')).toBeNull();

  await userEvent.click(rolesColumn().getByRole('button', { name: 'Gäste' }));
  await waitFor(() =>
    expect(row('Nachrichten senden').getByRole('button', { name: '✕' })).toHaveAttribute('aria-pressed', 'true'),
  );
  await click('Nachrichten senden', '✓');

  await userEvent.click(channels.getByRole('button', { name: '🔊 sprache' }));
  expect(await screen.findByRole('heading', { name: '#sprache → Gäste' })).toBeInTheDocument();
  await waitFor(() =>
    expect(row('Voice-Limit ignorieren').getByRole('button', { name: '✓' })).toHaveAttribute('aria-pressed', 'true'),
  );

  // Back on the first channel, the backend's state is shown again: the unsaved edit is gone.
  await userEvent.click(channels.getByRole('button', { name: '# allgemein' }));
  await waitFor(() =>
    expect(row('Nachrichten senden').getByRole('button', { name: '✕' })).toHaveAttribute('aria-pressed', 'true'),
  );
  expect(requests.filter((request) => request.url.endsWith('/permissions')).map((request) => request.url)).toEqual([
    '/channels/c-1/permissions',
    '/channels/c-2/permissions',
    '/channels/c-1/permissions',
  ]);
});

it("never offers the previous channel's states for a channel whose overwrites fail to load", async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  const requests = backend({
    '/servers/s-1/channels': { status: 200, data: [general, rules] },
    '/channels/c-1/permissions': overwrites({ role_id: 'r-mod', allow: 0, deny: 2 }),
    '/channels/c-3/permissions': { status: 500, data: { error: 'Kaputt' } },
  });
  render(<PermissionOverwriteEditor serverId="s-1" roles={roles} />);
  await userEvent.click(rolesColumn().getByRole('button', { name: 'Mods' }));
  await waitFor(() =>
    expect(row('Nachrichten senden').getByRole('button', { name: '✕' })).toHaveAttribute('aria-pressed', 'true'),
  );

  await userEvent.click(await screen.findByRole('button', { name: '# regeln' }));

  expect(await screen.findByRole('alert')).toHaveTextContent(
    'Die Berechtigungen dieses Kanals konnten nicht geladen werden.',
  );
  expect(screen.getByRole('heading', { name: '#regeln → Mods' })).toBeInTheDocument();
  expect(screen.queryAllByRole('button', { pressed: true }).map((button) => button.textContent)).toEqual([
    '# regeln',
    'Mods',
  ]);
  for (const group of screen.getAllByRole('group')) {
    for (const button of within(group).getAllByRole('button')) expect(button).toBeDisabled();
  }
  expect(screen.queryByRole('button', { name: 'Berechtigungen speichern' })).toBeNull();
  expect(puts(requests)).toEqual([]);
});

it('keeps only the answer of the channel chosen last when an earlier one answers late', async () => {
  const late = heldBack();
  backend({
    '/servers/s-1/channels': { status: 200, data: { channels: [general, voice, rules] } },
    '/channels/c-1/permissions': overwrites(),
    '/channels/c-2/permissions': late.route,
    '/channels/c-3/permissions': overwrites({ role_id: 'r-mod', allow: 8, deny: 0 }),
  });
  render(<PermissionOverwriteEditor serverId="s-1" roles={roles} />);
  await userEvent.click(rolesColumn().getByRole('button', { name: 'Mods' }));
  await userEvent.click(await screen.findByRole('button', { name: '🔊 sprache' }));
  await userEvent.click(screen.getByRole('button', { name: '# regeln' }));
  await waitFor(() =>
    expect(row('Mitglieder kicken').getByRole('button', { name: '✓' })).toHaveAttribute('aria-pressed', 'true'),
  );

  await act(() => late.release(overwrites({ role_id: 'r-mod', allow: 0, deny: 8 | 16 })));

  expect(screen.getByRole('heading', { name: '#regeln → Mods' })).toBeInTheDocument();
  expect(row('Mitglieder kicken').getByRole('button', { name: '✓' })).toHaveAttribute('aria-pressed', 'true');
  expect(row('Mitglieder bannen').getByRole('button', { name: '–' })).toHaveAttribute('aria-pressed', 'true');
});
