import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Role, User } from '../core/records';
import type { ListedMember } from './memberGroups';
import { MemberPanel, type MemberPanelProps } from './MemberPanel';

const everyone: Role = { id: 'r-all', name: 'everyone', color: '#99aab5', position: 0 };
const admin: Role = { id: 'r-admin', name: 'Admin', color: '#ef4444', position: 30, hoist: true, icon: '🛡️' };
const plain: Role = { id: 'r-plain', name: 'Gast', color: '', position: 5, hoist: true };
const painter: Role = { id: 'r-paint', name: 'Maler', color: '#3b82f6', position: 10 };

const hour = 3_600_000;
const inAnHour = new Date(Date.now() + hour).toISOString();
const anHourAgo = new Date(Date.now() - hour).toISOString();

function member(username: string, fields: Partial<ListedMember> = {}): ListedMember {
  return { id: `u-${username}`, username, roles: [everyone], ...fields };
}

function renderPanel(overrides: Partial<MemberPanelProps> = {}) {
  const props: MemberPanelProps = {
    users: [],
    ownId: 'u-me',
    onlineUsers: new Map(),
    voiceStates: new Map(),
    server: { owner_id: 'u-owner' },
    channels: [
      { id: 'c-voice', name: 'Sprechzimmer' },
      { id: 'c-text', name: 'allgemein' },
    ],
    onOpenProfile: vi.fn(),
    onMemberContextMenu: vi.fn(),
    ...overrides,
  };
  const view = render(<MemberPanel {...props} />);
  return { ...view, props };
}

function online(...users: ListedMember[]): Map<string, User> {
  return new Map(users.map((user) => [user.id, { id: user.id, username: user.username }]));
}

/** The entry of one member, found by its name. */
function entry(username: string): HTMLElement {
  const button = screen.getByText(username).closest('button');
  if (!button) throw new Error(`no entry for ${username}`);
  return button;
}

describe('member panel', () => {
  it('counts the members in its title and heads each group with its dot, label and count', () => {
    const users = [
      member('me'),
      member('anna', { roles: [everyone, admin] }),
      member('gil', { roles: [everyone, plain] }),
      member('otto'),
      member('olga', { roles: [everyone, admin] }),
    ];
    renderPanel({ users, onlineUsers: online(users[1]!, users[2]!) });

    expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent('MITGLIEDER — 5');
    const headers = screen.getAllByRole('heading', { level: 3 });
    expect(headers.map((header) => header.textContent)).toEqual([
      '🛡️ ADMIN — 1',
      'GAST — 1',
      'ONLINE — 1',
      'OFFLINE — 2',
    ]);
    const dots = headers.map((header) => header.querySelector<HTMLElement>('.member-group-dot')?.style.background);
    // A role's colour, green for online groups without one, the offline colour for the rest.
    expect(dots).toEqual(['rgb(239, 68, 68)', 'rgb(34, 197, 94)', 'rgb(34, 197, 94)', 'rgb(74, 63, 107)']);
    expect(within(screen.getByRole('region', { name: 'OFFLINE' })).getAllByRole('button')).toHaveLength(2);
  });

  it('shows no group and a count of 0 without members', () => {
    renderPanel();
    expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent('MITGLIEDER — 0');
    expect(screen.queryAllByRole('region')).toEqual([]);
  });

  it.each([
    ['the owner wears the crown', member('olaf', { id: 'u-owner' }), '👑', null],
    ['a running timeout shows its mark', member('tim', { timeout_until: inAnHour }), '⏱️', 'Timeout aktiv'],
    [
      'a member in a voice channel of the server shows it',
      member('vera', { id: 'u-vera' }),
      '🔊 Sprechzimmer',
      'In Sprechzimmer',
    ],
  ])('%s', (_name, subject, mark, tooltip) => {
    renderPanel({ users: [subject], voiceStates: new Map([['u-vera', 'c-voice']]) });
    const shown = within(entry(subject.username)).getByText(mark);
    expect(shown.getAttribute('title')).toBe(tooltip);
  });

  it.each([
    ['a timeout that has run out', member('tim', { timeout_until: anHourAgo }), '⏱️'],
    ['a voice channel of another server', member('vera', { id: 'u-vera' }), '🔊'],
    ['a member who is no owner', member('olaf'), '👑'],
  ])('%s shows no mark', (_name, subject, mark) => {
    renderPanel({ users: [subject], voiceStates: new Map([['u-vera', 'c-elsewhere']]) });
    expect(entry(subject.username)).not.toHaveTextContent(mark);
  });

  it('shows the custom status below the name, with its emoji when set', () => {
    renderPanel({
      users: [
        member('cleo', { custom_status: 'Im Urlaub', custom_status_emoji: '🌴' }),
        member('dirk', { custom_status: 'Beschäftigt' }),
      ],
    });
    expect(within(entry('cleo')).getByText('🌴 Im Urlaub')).toHaveClass('member-custom-status');
    expect(within(entry('dirk')).getByText('Beschäftigt')).toHaveClass('member-custom-status');
  });

  it.each([
    ['playing', '🎮'],
    ['watching', '👀'],
    ['listening', '🎵'],
    ['streaming', '📡'],
    ['dancing', '🎮'],
    [undefined, '🎮'],
  ])('an activity of type %s shows %s', (type, icon) => {
    renderPanel({ users: [member('ada', { activity: 'Schach', ...(type ? { activity_type: type } : {}) })] });
    expect(within(entry('ada')).getByText(`${icon} Schach`)).toHaveClass('member-activity');
  });

  it('takes the activity and the cosmetic classes from the online entry over the stored ones', () => {
    const stored = member('ada', {
      activity: 'Schach',
      activity_type: 'playing',
      active_name_class: 'name-old',
      active_list_class: 'list-old',
    });
    const live: User = {
      id: 'u-ada',
      username: 'ada',
      activity: 'Nachrichten',
      activity_type: 'watching',
      active_frame_class: 'frame-gold',
      active_name_class: 'name-glow',
    };
    renderPanel({ users: [stored], onlineUsers: new Map([['u-ada', live]]) });

    const shown = entry('ada');
    expect(shown).toHaveTextContent('👀 Nachrichten');
    expect(shown).not.toHaveTextContent('Schach');
    expect(within(shown).getByText('ada')).toHaveClass('member-name', 'name-glow');
    // The online entry carries no list class, so the stored one stays.
    expect(shown).toHaveClass('member-entry', 'list-old');
    expect(shown.querySelector('.avatar-frame')).toHaveClass('frame-gold');
    expect(shown.querySelector('.avatar-frame > .avatar')).not.toBeNull();
  });

  const PRISMA = {
    active_frame_class: 'frame-prisma',
    active_name_class: 'name-prisma',
    active_list_class: 'list-prisma',
  };
  it.each<[string, Partial<User>, Partial<User> | undefined, [string, string, string]]>([
    ['the member record alone', PRISMA, undefined, ['frame-prisma', 'name-prisma', 'list-prisma']],
    [
      'an online entry that changed them',
      PRISMA,
      { active_frame_class: 'frame-nebula', active_name_class: 'name-prisma', active_list_class: 'list-prisma' },
      ['frame-nebula', 'name-prisma', 'list-prisma'],
    ],
    [
      'an online entry that took the frame off',
      PRISMA,
      { active_frame_class: null },
      ['', 'name-prisma', 'list-prisma'],
    ],
  ])('puts the cosmetic classes of %s on picture, name and entry', (_case, stored, live, [frame, name, list]) => {
    renderPanel({
      users: [member('ada', stored)],
      onlineUsers: new Map(live ? [['u-ada', { id: 'u-ada', username: 'ada', ...live }]] : []),
    });
    const shown = entry('ada');
    expect(shown.querySelector('.avatar-frame')?.className).toBe(frame ? `avatar-frame ${frame}` : 'avatar-frame');
    expect(within(shown).getByText('ada').className).toBe(`member-name ${name}`);
    expect(shown).toHaveClass('member-entry', list);
  });

  it('shows no activity when the online entry has cleared it', () => {
    const stored = member('ada', { activity: 'Schach' });
    renderPanel({
      users: [stored],
      onlineUsers: new Map([['u-ada', { id: 'u-ada', username: 'ada', activity: null }]]),
    });
    expect(entry('ada')).not.toHaveTextContent('Schach');
  });

  it('frames the avatar and colours the name in the highest role, not in "everyone"', () => {
    const users = [
      member('rita', { roles: [everyone, painter, plain] }),
      member('gil', { roles: [everyone, plain] }),
      member('nora', { roles: [{ ...everyone, position: 99 }] }),
    ];
    renderPanel({ users });

    expect(entry('rita').querySelector<HTMLElement>('.avatar')?.style.border).toBe('2px solid rgb(59, 130, 246)');
    expect(within(entry('rita')).getByText('rita').style.color).toBe('rgb(59, 130, 246)');
    // A highest role without a colour leaves both plain.
    expect(entry('gil').querySelector<HTMLElement>('.avatar')?.style.border).toBe('');
    expect(within(entry('gil')).getByText('gil').style.color).toBe('');
    expect(entry('nora').querySelector<HTMLElement>('.avatar')?.style.border).toBe('');
  });

  it('a cosmetic name class takes the place of the role colour', () => {
    renderPanel({ users: [member('rita', { roles: [everyone, painter], active_name_class: 'name-rainbow' })] });
    const name = within(entry('rita')).getByText('rita');
    expect(name).toHaveClass('name-rainbow');
    expect(name.style.color).toBe('');
  });

  it('dots online members in their status colour and fades the offline ones', () => {
    const users = [
      member('me', { status: 'dnd' }),
      member('ida', { status: 'idle' }),
      member('hugo'),
      member('zed', { status: 'idle' }),
    ];
    renderPanel({ users, onlineUsers: online(users[1]!, users[2]!) });

    const dot = (name: string) => entry(name).querySelector<HTMLElement>('.status-dot')?.style.background;
    expect(dot('me')).toBe('rgb(239, 68, 68)');
    expect(dot('ida')).toBe('rgb(245, 158, 11)');
    expect(dot('hugo')).toBe('rgb(16, 185, 129)');
    expect(dot('zed')).toBe('rgb(74, 63, 107)');
    expect(entry('zed')).toHaveClass('member-offline');
    expect(entry('hugo')).not.toHaveClass('member-offline');
  });

  it('opens the profile on a click and the menu at the pointer on a right-click', async () => {
    const ada = member('ada');
    const { props } = renderPanel({ users: [ada] });

    await userEvent.click(entry('ada'));
    expect(props.onOpenProfile).toHaveBeenCalledWith(ada);

    const notPrevented = fireEvent.contextMenu(entry('ada'), { clientX: 120, clientY: 80 });
    expect(notPrevented).toBe(false);
    expect(props.onMemberContextMenu).toHaveBeenCalledWith(expect.objectContaining({ clientX: 120, clientY: 80 }), ada);
  });
});
