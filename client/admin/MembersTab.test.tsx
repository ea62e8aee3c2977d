import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  fakeServerBackend,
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

async function openMembers() {
  renderServerSettings();
  await settle();
  await userEvent.click(screen.getByRole('tab', { name: '👥 Mitglieder' }));
}

const member = (id: string) => screen.getByTestId(`member-${id}`);
const chips = (id: string) => [...screen.getByTestId(`chips-${id}`).children].map((chip) => chip.textContent);
const pane = () => screen.getByTestId('member-roles');
const paneRoles = () =>
  within(pane())
    .getAllByRole('checkbox')
    .map((entry) => `${entry.textContent}${entry.getAttribute('aria-checked') === 'true' ? '' : ' -'}`);
const moderation = () => backend.requests.filter((request) => request.method !== 'GET');

async function selectBob() {
  await userEvent.click(member('u-bob'));
  await settle();
}

describe('member list', () => {
  it('counts the members, marks the owner and offers kick and ban for the others', async () => {
    await openMembers();
    expect(screen.getByRole('heading', { name: 'Mitglieder — 3' })).toBeInTheDocument();
    expect(within(member('u-owner')).getByText('👑 Owner')).toBeInTheDocument();
    expect(within(member('u-owner')).queryByRole('button', { name: 'Kick' })).toBeNull();
    for (const id of ['u-bob', 'u-carla']) {
      expect(within(member(id)).getByRole('button', { name: 'Kick' })).toBeInTheDocument();
      expect(within(member(id)).getByRole('button', { name: 'Ban' })).toBeInTheDocument();
    }
    expect(screen.queryByTestId('member-roles')).toBeNull();
  });

  it("a click loads the member's roles as chips in their colours, and lists every role to toggle", async () => {
    await openMembers();
    expect(chips('u-bob')).toEqual([]);
    await selectBob();

    expect(sentRequests(backend)).toContain('GET /servers/s-1/members/u-bob/roles');
    expect(chips('u-bob')).toEqual(['Helfer']);
    const chip = within(screen.getByTestId('chips-u-bob')).getByText('Helfer');
    expect(chip.style.background).toBe('rgba(16, 185, 129, 0.2)');
    expect(chip.style.color).toBe('rgb(16, 185, 129)');
    expect(chip.style.borderColor).toBe('rgba(16, 185, 129, 0.333)');
    expect(within(pane()).getByRole('heading', { name: 'Rollen von @bob' })).toBeInTheDocument();
    expect(paneRoles()).toEqual(['Admin -', 'Moderator -', 'Helfer✓']);
  });

  it.each([
    ['gives a role', 'Admin', 'POST /servers/s-1/members/u-bob/roles/r-admin', ['Admin', 'Helfer']],
    ['takes a role', 'Helfer', 'DELETE /servers/s-1/members/u-bob/roles/r-help', []],
  ])('%s and updates the chips', async (_name, role, request, after) => {
    await openMembers();
    await selectBob();
    await userEvent.click(within(pane()).getByRole('checkbox', { name: role }));
    await settle();

    expect(moderation().map((entry) => `${entry.method} ${entry.url}`)).toEqual([request]);
    expect(chips('u-bob')).toEqual(after);
  });

  it('a refused toggle keeps the chips and ticks', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.answers.set('POST /servers/s-1/members/u-bob/roles/r-admin', { status: 403 });
    await openMembers();
    await selectBob();
    await userEvent.click(within(pane()).getByRole('checkbox', { name: 'Admin' }));
    await settle();
    expect(chips('u-bob')).toEqual(['Helfer']);
    expect(paneRoles()).toEqual(['Admin -', 'Moderator -', 'Helfer✓']);
  });
});

describe('kick and ban', () => {
  it.each([
    ['Kick', 'Mitglied kicken', 'Mitglied wirklich kicken?', 'Kicken', 'DELETE /servers/s-1/members/u-bob', undefined],
    ['Ban', 'Mitglied bannen', 'Mitglied wirklich bannen?', 'Bannen', 'POST /servers/s-1/bans/u-bob', { reason: '' }],
  ])('"%s" asks "%s", then sends and clears the selection', async (button, title, question, confirm, request, body) => {
    await openMembers();
    await selectBob();
    await userEvent.click(within(member('u-bob')).getByRole('button', { name: button }));
    const dialog = await screen.findByRole('dialog', { name: title });
    expect(dialog).toHaveTextContent(question);
    expect(moderation()).toEqual([]);

    await userEvent.click(within(dialog).getByRole('button', { name: confirm }));
    await settle();
    expect(moderation().map((entry) => `${entry.method} ${entry.url}`)).toEqual([request]);
    expect(moderation()[0]?.json).toEqual(body);
    expect(screen.queryByTestId('member-roles')).toBeNull();
  });

  it.each([
    ['Kick', 'Mitglied kicken', 'Abbrechen', 'DELETE /servers/s-1/members/u-bob', 0],
    ['Ban', 'Mitglied bannen', 'Bannen', 'POST /servers/s-1/bans/u-bob', 1],
  ])('"%s" cancelled or refused keeps the selection', async (button, title, choice, request, sent) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.answers.set(request, { status: 403 });
    await openMembers();
    await selectBob();
    await userEvent.click(within(member('u-bob')).getByRole('button', { name: button }));
    await userEvent.click(
      within(await screen.findByRole('dialog', { name: title })).getByRole('button', { name: choice }),
    );
    await settle();
    expect(moderation()).toHaveLength(sent);
    expect(within(pane()).getByRole('heading', { name: 'Rollen von @bob' })).toBeInTheDocument();
  });

  it('the kick button does not select the member', async () => {
    await openMembers();
    await userEvent.click(within(member('u-carla')).getByRole('button', { name: 'Kick' }));
    await userEvent.click(
      within(await screen.findByRole('dialog', { name: 'Mitglied kicken' })).getByRole('button', { name: 'Abbrechen' }),
    );
    await settle();
    expect(sentRequests(backend)).not.toContain('GET /servers/s-1/members/u-carla/roles');
    expect(screen.queryByTestId('member-roles')).toBeNull();
  });
});
