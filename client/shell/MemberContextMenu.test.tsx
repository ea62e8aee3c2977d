import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Role } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { DialogHost } from './dialogs';
import { MemberContextMenu } from './MemberContextMenu';
import type { ListedMember } from './memberGroups';
import { ToastHost } from './toasts';

const everyone: Role = { id: 'r-all', name: 'everyone', color: '#99aab5', position: 0 };
const admin: Role = { id: 'r-admin', name: 'Admin', color: '#ef4444', position: 30, icon: '🛡️' };
const helper: Role = { id: 'r-help', name: 'Helfer', color: '#10b981', position: 10 };
const serverRoles = [everyone, admin, helper];

const bob: ListedMember = { id: 'u-bob', username: 'bob', roles: [everyone, helper] };

let requests: RecordedRequest[];
let restore: () => void;
let answer: (request: RecordedRequest) => FakeAnswer;

beforeEach(() => {
  answer = () => ({ status: 200, data: { success: true } });
  ({ requests, restore } = recordRequests((request) => answer(request)));
});
afterEach(() => restore());

interface Setup {
  member?: ListedMember;
  roles?: Role[];
  isOwner?: boolean;
  isSelf?: boolean;
}

function renderMenu({ member = bob, roles = serverRoles, isOwner = true, isSelf = false }: Setup = {}) {
  const callbacks = {
    onOpenProfile: vi.fn(),
    onSendMessage: vi.fn(),
    onRolesChanged: vi.fn(),
    onClose: vi.fn(),
  };
  render(
    <>
      <MemberContextMenu
        x={10}
        y={20}
        member={member}
        serverId="s-1"
        roles={roles}
        isOwner={isOwner}
        isSelf={isSelf}
        {...callbacks}
      />
      <DialogHost />
      <ToastHost />
    </>,
  );
  return callbacks;
}

/** Every line of the menu in order: the header, section titles and items. */
function menuLines(): string[] {
  const menu = screen.getByRole('menu');
  return [...menu.querySelectorAll('.context-menu-header, .context-menu-section, [role^="menuitem"]')].map(
    (line) => line.textContent ?? '',
  );
}

/** Lets the requests a click started reach the fake backend, which answers within one turn. */
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const sent = () => requests.map((request) => `${request.method} ${request.url}`);
const toasts = () => screen.queryAllByRole('status').map((toast) => toast.textContent);

describe('member context menu items', () => {
  it.each<[string, Setup, string[]]>([
    [
      'the owner on another member',
      {},
      [
        'bob',
        '👤 Profil anzeigen',
        '💬 Nachricht senden',
        '📋 User-ID kopieren',
        'Rollen',
        '🛡️Admin',
        '✓Helfer',
        '👢 Kicken',
        '🔨 Bannen',
        '⏱️ Timeout',
      ],
    ],
    [
      'the owner on themselves: roles, no message, no moderation',
      { isSelf: true },
      ['bob', '👤 Profil anzeigen', '📋 User-ID kopieren', 'Rollen', '🛡️Admin', '✓Helfer'],
    ],
    [
      'a member on another member',
      { isOwner: false },
      ['bob', '👤 Profil anzeigen', '💬 Nachricht senden', '📋 User-ID kopieren'],
    ],
    ['a member on themselves', { isOwner: false, isSelf: true }, ['bob', '👤 Profil anzeigen', '📋 User-ID kopieren']],
    [
      'the owner of a server with no role but "everyone"',
      { roles: [everyone] },
      [
        'bob',
        '👤 Profil anzeigen',
        '💬 Nachricht senden',
        '📋 User-ID kopieren',
        '👢 Kicken',
        '🔨 Bannen',
        '⏱️ Timeout',
      ],
    ],
    [
      'the owner on a member who is timed out',
      { member: { ...bob, timeout_until: new Date(Date.now() + 60_000).toISOString() }, roles: [everyone] },
      [
        'bob',
        '👤 Profil anzeigen',
        '💬 Nachricht senden',
        '📋 User-ID kopieren',
        '👢 Kicken',
        '🔨 Bannen',
        '⏱️ Timeout aufheben',
      ],
    ],
  ])('%s', (_name, setup, lines) => {
    renderMenu(setup);
    expect(menuLines()).toEqual(lines);
  });

  it('ticks, fills and borders a held role in its colour', () => {
    renderMenu();
    const held = screen.getByRole('menuitemcheckbox', { name: /Helfer/ });
    const other = screen.getByRole('menuitemcheckbox', { name: /Admin/ });
    expect(held).toBeChecked();
    expect(other).not.toBeChecked();
    const box = (item: HTMLElement) => item.querySelector<HTMLElement>('.member-role-box')!.style;
    expect(box(held).background).toBe('rgb(16, 185, 129)');
    expect(box(held).borderColor).toBe('rgb(16, 185, 129)');
    expect(box(other).background).toBe('transparent');
    expect(box(other).borderColor).toBe('rgb(239, 68, 68)');
    expect(screen.getByText('Admin').style.color).toBe('rgb(239, 68, 68)');
  });

  it('opens the profile, the conversation and copies the id, closing each time', async () => {
    const user = userEvent.setup();
    const callbacks = renderMenu();

    await user.click(screen.getByRole('menuitem', { name: '👤 Profil anzeigen' }));
    await user.click(screen.getByRole('menuitem', { name: '💬 Nachricht senden' }));
    await user.click(screen.getByRole('menuitem', { name: '📋 User-ID kopieren' }));

    expect(callbacks.onOpenProfile).toHaveBeenCalledTimes(1);
    expect(callbacks.onSendMessage).toHaveBeenCalledTimes(1);
    expect(callbacks.onClose).toHaveBeenCalledTimes(3);
    expect(await navigator.clipboard.readText()).toBe('u-bob');
  });
});

describe('role toggles', () => {
  it.each([
    ['gives a role the member lacks', /Admin/, 'POST /servers/s-1/members/u-bob/roles/r-admin'],
    ['takes a role the member holds', /Helfer/, 'DELETE /servers/s-1/members/u-bob/roles/r-help'],
  ])('%s, reloads the members and stays open', async (_name, role, request) => {
    const callbacks = renderMenu();
    await userEvent.click(screen.getByRole('menuitemcheckbox', { name: role }));
    await settle();

    expect(sent()).toEqual([request]);
    expect(callbacks.onRolesChanged).toHaveBeenCalledTimes(1);
    expect(callbacks.onClose).not.toHaveBeenCalled();
  });

  it('a refused toggle reloads nothing and says nothing', async () => {
    answer = () => ({ status: 403, data: { error: 'Keine Berechtigung' } });
    const callbacks = renderMenu();
    await userEvent.click(screen.getByRole('menuitemcheckbox', { name: /Admin/ }));
    await settle();

    expect(sent()).toEqual(['POST /servers/s-1/members/u-bob/roles/r-admin']);
    expect(callbacks.onRolesChanged).not.toHaveBeenCalled();
    expect(toasts()).toEqual([]);
  });
});

describe('kick and ban', () => {
  it.each([
    ['👢 Kicken', 'Mitglied kicken', 'bob wirklich kicken?', 'Kicken', 'DELETE /servers/s-1/members/u-bob', undefined],
    ['🔨 Bannen', 'Mitglied bannen', 'bob wirklich bannen?', 'Bannen', 'POST /servers/s-1/bans/u-bob', {}],
  ])('%s asks "%s" first, then sends', async (item, title, question, confirm, request, body) => {
    const callbacks = renderMenu();
    await userEvent.click(screen.getByRole('menuitem', { name: item }));
    expect(callbacks.onClose).toHaveBeenCalled();

    const dialog = await screen.findByRole('dialog', { name: title });
    expect(dialog).toHaveTextContent(question);
    expect(sent()).toEqual([]);
    await userEvent.click(screen.getByRole('button', { name: confirm }));

    await vi.waitFor(() => expect(sent()).toEqual([request]));
    expect(requests[0]?.json).toEqual(body);
  });

  it.each(['👢 Kicken', '🔨 Bannen'])('%s sends nothing when cancelled', async (item) => {
    renderMenu();
    await userEvent.click(screen.getByRole('menuitem', { name: item }));
    await userEvent.click(await screen.findByRole('button', { name: 'Abbrechen' }));
    await settle();
    expect(sent()).toEqual([]);
  });

  it('a refused kick says nothing', async () => {
    answer = () => ({ status: 403, data: { error: 'Keine Berechtigung' } });
    renderMenu();
    await userEvent.click(screen.getByRole('menuitem', { name: '👢 Kicken' }));
    await userEvent.click(await screen.findByRole('button', { name: 'Kicken' }));
    await vi.waitFor(() => expect(sent()).toHaveLength(1));
    await settle();
    expect(toasts()).toEqual([]);
  });
});

describe('timeout', () => {
  async function answerPrompt(text: string) {
    renderMenu();
    await userEvent.click(screen.getByRole('menuitem', { name: '⏱️ Timeout' }));
    const input = await screen.findByRole('textbox', { name: 'bob timeouten' });
    if (text) await userEvent.type(input, text);
    await userEvent.click(screen.getByRole('button', { name: 'OK' }));
    await settle();
  }

  it('asks for the length with six lines', async () => {
    renderMenu();
    await userEvent.click(screen.getByRole('menuitem', { name: '⏱️ Timeout' }));
    const dialog = await screen.findByRole('dialog', { name: 'bob timeouten' });
    expect(dialog.querySelector('.dialog-message')?.textContent).toBe(
      'Timeout-Dauer wählen:\n1 = 5 Minuten\n2 = 10 Minuten\n3 = 1 Stunde\n4 = 1 Tag\n5 = 1 Woche',
    );
    expect(screen.getByRole('textbox', { name: 'bob timeouten' })).toHaveAttribute('placeholder', '1-5');
  });

  it.each([
    ['1', 5],
    ['3', 60],
    ['5', 10080],
  ])('answered "%s" it times out for %s minutes', async (text, minutes) => {
    await answerPrompt(text);
    await vi.waitFor(() => expect(toasts()).toEqual(['✅ bob wurde timeoutet']));
    expect(sent()).toEqual(['POST /servers/s-1/members/u-bob/timeout']);
    expect(requests[0]?.json).toEqual({ durationMinutes: minutes });
  });

  it.each(['6', 'x', '0'])('answered "%s" it sends nothing and says "Ungültige Auswahl"', async (text) => {
    await answerPrompt(text);
    expect(toasts()).toEqual(['❌ Ungültige Auswahl']);
    expect(sent()).toEqual([]);
  });

  it.each([
    ['cancelled', async () => userEvent.click(await screen.findByRole('button', { name: 'Abbrechen' }))],
    ['confirmed empty', async () => userEvent.click(await screen.findByRole('button', { name: 'OK' }))],
  ])('%s it sends nothing and says nothing', async (_name, close) => {
    renderMenu();
    await userEvent.click(screen.getByRole('menuitem', { name: '⏱️ Timeout' }));
    await close();
    await settle();
    expect(sent()).toEqual([]);
    expect(toasts()).toEqual([]);
  });

  it.each([
    [
      "the backend's error",
      { error: 'Du kannst diesen Nutzer nicht timeouten' },
      '❌ Du kannst diesen Nutzer nicht timeouten',
    ],
    ['"Fehler" without one', {}, '❌ Fehler'],
  ])('a refused timeout shows %s', async (_name, data, toast) => {
    answer = () => ({ status: 403, data });
    await answerPrompt('2');
    await vi.waitFor(() => expect(toasts()).toEqual([toast]));
  });

  it('ends a running timeout with 0 minutes', async () => {
    renderMenu({ member: { ...bob, timeout_until: new Date(Date.now() + 60_000).toISOString() } });
    await userEvent.click(screen.getByRole('menuitem', { name: '⏱️ Timeout aufheben' }));

    await vi.waitFor(() => expect(toasts()).toEqual(['✅ Timeout für bob aufgehoben']));
    expect(sent()).toEqual(['POST /servers/s-1/members/u-bob/timeout']);
    expect(requests[0]?.json).toEqual({ durationMinutes: 0 });
  });

  it('a refused end of a timeout shows the error', async () => {
    answer = () => ({ status: 500, data: {} });
    renderMenu({ member: { ...bob, timeout_until: new Date(Date.now() + 60_000).toISOString() } });
    await userEvent.click(screen.getByRole('menuitem', { name: '⏱️ Timeout aufheben' }));
    await vi.waitFor(() => expect(toasts()).toEqual(['❌ Fehler']));
  });
});
