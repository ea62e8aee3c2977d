import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Category, Channel, User } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { ChannelList, type ChannelListProps } from './ChannelList';

const ch = (id: string, fields: Partial<Channel> = {}): Channel => ({
  id,
  server_id: 's-1',
  name: id,
  type: 'text',
  category_id: 'cat-a',
  position: 0,
  ...fields,
});

const categories: Category[] = [
  { id: 'cat-a', name: 'Allgemein', position: 0 },
  { id: 'cat-b', name: 'Leer', position: 1 },
];
const channels = [
  ch('eins', { position: 0 }),
  ch('zwei', { position: 1, is_announcement: true }),
  ch('drei', { position: 2 }),
  ch('sprache', { type: 'voice', position: 3, user_limit: 5 }),
  ch('lobby', { type: 'voice', position: 4 }),
];
const users: User[] = [
  { id: 'u-1', username: 'anna' },
  { id: 'u-2', username: 'ben' },
];

let requests: RecordedRequest[];
let restore: () => void;
let answer: () => FakeAnswer;

beforeEach(() => {
  answer = () => ({ status: 200 });
  ({ requests, restore } = recordRequests(() => answer()));
});
afterEach(() => restore());

function show(props: Partial<ChannelListProps> = {}) {
  const callbacks = {
    onSelectChannel: vi.fn(),
    onDeleteChannel: vi.fn(),
    onEditChannel: vi.fn(),
    onChannelContextMenu: vi.fn(),
    onChannelsUpdate: vi.fn(),
    onCategoriesUpdate: vi.fn(),
  };
  render(
    <ChannelList
      categories={categories}
      channels={channels}
      selectedChannel={null}
      activeVoiceChannel={null}
      voiceStates={
        new Map([
          ['u-1', 'sprache'],
          ['u-2', 'sprache'],
        ])
      }
      users={users}
      isOwner={false}
      unreadChannels={new Map()}
      serverId="s-1"
      {...callbacks}
      {...props}
    />,
  );
  return callbacks;
}

const row = (name: string) =>
  screen.getByText(name, { selector: '.channel-name' }).closest('.panel-item') as HTMLElement;

describe('channel list', () => {
  it('rows show kind icons, flags, voice occupants and counts; a member sees no owner controls', () => {
    show();
    expect(within(row('eins')).getByText('#')).toBeInTheDocument();
    expect(within(row('zwei')).getByTitle('Ankündigungs-Kanal')).toHaveTextContent('📢');
    expect(within(row('sprache')).getByText('🔊')).toBeInTheDocument();
    expect(within(row('sprache')).getByText('2/5')).toBeInTheDocument();
    expect(row('lobby').querySelector('.voice-count')).toBeNull();
    expect(screen.getAllByText(/🎤/).map((entry) => entry.textContent)).toEqual(['🎤 anna', '🎤 ben']);
    expect(screen.queryByText('⠿')).toBeNull();
    expect(screen.queryByText('✕')).toBeNull();
    expect(screen.queryByText('⚙️')).toBeNull();
    expect(row('eins')).not.toHaveAttribute('draggable', 'true');
    expect(screen.getByText('ALLGEMEIN')).toBeInTheDocument();
  });

  it('channels without a category come first, above the first category, each part by position', () => {
    show({
      channels: [
        ...channels,
        ch('regeln', { category_id: null, position: 1 }),
        ch('start', { category_id: undefined, position: 0 }),
        ch('leer-kanal', { category_id: 'cat-b', position: 0 }),
      ],
    });
    const list = document.querySelector('.channel-list') as HTMLElement;
    const order = [...list.querySelectorAll('.category-name, .channel-name')].map((element) => element.textContent);
    expect(order).toEqual([
      'start',
      'regeln',
      'ALLGEMEIN',
      'eins',
      'zwei',
      'drei',
      'sprache',
      'lobby',
      'LEER',
      'leer-kanal',
    ]);
  });

  it('marks the speaking occupants of the voice channel the user is in, and only there', () => {
    show({
      voiceStates: new Map([
        ['u-1', 'sprache'],
        ['u-2', 'lobby'],
      ]),
      voiceSpeaking: { channelId: 'sprache', userIds: new Set(['u-1', 'u-2']) },
    });
    const rows = screen.getAllByTestId('voice-channel-user');
    expect(
      rows.map((entry) => [entry.dataset.userId, entry.dataset.speaking, entry.classList.contains('speaking')]),
    ).toEqual([
      ['u-1', 'true', true],
      ['u-2', 'false', false],
    ]);
  });

  it.each([
    { name: 'mentions win over unread', unread: 4, mentions: 1, badge: '1', dot: false },
    { name: 'more than nine', unread: 0, mentions: 12, badge: '9+', dot: false },
    { name: 'unread only', unread: 3, mentions: 0, badge: null, dot: true },
    { name: 'nothing', unread: 0, mentions: 0, badge: null, dot: false },
  ])('badges: $name', ({ unread, mentions, badge, dot }) => {
    show({ unreadChannels: new Map([['drei', unread]]), mentionsByChannel: new Map([['drei', mentions]]) });
    expect(row('drei').querySelector('.badge-sm')?.textContent ?? null).toBe(badge);
    expect(row('drei').querySelector('.unread-dot') !== null).toBe(dot);
  });

  it('a click opens a channel, a right-click asks for the menu, a header click collapses', async () => {
    const callbacks = show({ selectedChannel: channels[0]! });
    expect(row('eins')).toHaveClass('active');
    await userEvent.click(row('drei'));
    expect(callbacks.onSelectChannel).toHaveBeenCalledWith(channels[2]);
    fireEvent.contextMenu(row('zwei'));
    expect(callbacks.onChannelContextMenu).toHaveBeenCalledWith(expect.anything(), channels[1]);

    await userEvent.click(screen.getByText('ALLGEMEIN'));
    expect(screen.queryByText('eins')).toBeNull();
    expect(screen.getByText('▶')).toBeInTheDocument();
  });

  it('the owner gets handles, a settings and a delete button, neither of which opens the channel', async () => {
    const callbacks = show({ isOwner: true });
    expect(row('eins')).toHaveAttribute('draggable', 'true');
    const settings = within(row('zwei')).getByRole('button', { name: 'zwei: Einstellungen' });
    expect(settings).toHaveAttribute('title', 'Einstellungen');
    await userEvent.click(settings);
    expect(callbacks.onEditChannel).toHaveBeenCalledWith(channels[1]);
    await userEvent.click(within(row('zwei')).getByRole('button', { name: 'zwei löschen' }));
    expect(callbacks.onDeleteChannel).toHaveBeenCalledWith('zwei');
    expect(callbacks.onSelectChannel).not.toHaveBeenCalled();
  });

  it('dropping a channel on the empty category sends that category alone with position 0', async () => {
    const callbacks = show({ isOwner: true });
    fireEvent.dragStart(row('zwei'), { dataTransfer: { setData: vi.fn(), effectAllowed: '' } });
    const zone = screen.getByText('Hier ablegen');
    fireEvent.dragOver(zone);
    fireEvent.drop(zone);

    await vi.waitFor(() => expect(callbacks.onChannelsUpdate).toHaveBeenCalledOnce());
    expect(requests.map((request) => [request.url, request.json])).toEqual([
      ['/servers/s-1/channels/reorder', { channels: [{ id: 'zwei', position: 0, category_id: 'cat-b' }] }],
    ]);
    const moved = callbacks.onChannelsUpdate.mock.calls[0]?.[0] as Channel[];
    expect(moved.find((channel) => channel.id === 'zwei')).toMatchObject({ category_id: 'cat-b', position: 0 });
  });

  it('a refused reorder changes nothing', async () => {
    answer = () => ({ status: 403, data: { error: 'Nur der Owner' } });
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const callbacks = show({ isOwner: true });
    fireEvent.dragStart(row('eins'), { dataTransfer: { setData: vi.fn(), effectAllowed: '' } });
    fireEvent.dragOver(row('drei'), { clientY: 1000 });
    fireEvent.drop(row('drei'), { clientY: 1000 });

    await vi.waitFor(() => expect(error).toHaveBeenCalled());
    expect(requests[0]?.json).toEqual({
      channels: ['zwei', 'drei', 'eins', 'sprache', 'lobby'].map((id, position) => ({
        id,
        position,
        category_id: 'cat-a',
      })),
    });
    expect(callbacks.onChannelsUpdate).not.toHaveBeenCalled();
  });
});
