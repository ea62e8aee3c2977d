import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { act, fireEvent, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { gatewayStore } from '../core/gatewayStore';
import type { Channel, Message, Server } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import type { ShellFields } from '../shell/shellStore';
import { shellWithChat } from '../shell/testing/shellHarness';
import { ChatArea } from './ChatArea';
import { NSFW_KEY } from './nsfwAccepted';

const channel = (id: string, fields: Partial<Channel> = {}): Channel => ({
  id,
  server_id: 's-1',
  name: id,
  type: 'text',
  position: 0,
  ...fields,
});

afterEach(() => sessionStorage.clear());

function show(selected: Channel | null) {
  const { store, chat } = shellWithChat({ selectedChannel: selected });
  render(<ChatArea host={store} chat={chat} />);
  return store;
}

describe('chat area', () => {
  it('without a selection shows the placeholder whose button opens the quick switcher', async () => {
    const store = show(null);
    expect(screen.getByText('Wähle einen Kanal oder starte eine Unterhaltung')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '🔍 Suchen (Ctrl+K)' }));
    expect(store.getState().quickSwitcherOpen).toBe(true);
  });

  it('shows the channel name and topic in the header', () => {
    show(channel('allgemein', { topic: 'Worum es geht' }));
    expect(screen.getByText('allgemein')).toBeInTheDocument();
    expect(screen.getByText('Worum es geht')).toBeInTheDocument();
    expect(screen.queryByText('Achtung: NSFW-Inhalte (18+)')).toBeNull();
  });

  it('an adult channel stays blurred until accepted, and the acceptance is kept for the run', async () => {
    show(channel('c-18', { is_nsfw: true }));
    expect(screen.getByText('Achtung: NSFW-Inhalte (18+)')).toBeInTheDocument();
    expect(screen.getByLabelText('Nachrichten')).toHaveClass('nsfw-blurred');

    await userEvent.click(screen.getByRole('button', { name: 'Ja, fortfahren' }));

    expect(screen.queryByText('Achtung: NSFW-Inhalte (18+)')).toBeNull();
    expect(screen.getByLabelText('Nachrichten')).not.toHaveClass('nsfw-blurred');
    expect(JSON.parse(sessionStorage.getItem(NSFW_KEY) ?? '[]')).toEqual(['c-18']);
  });

  it('"Nein, zurück" clears the selection', async () => {
    const store = show(channel('c-18', { is_nsfw: true }));
    await userEvent.click(screen.getByRole('button', { name: 'Nein, zurück' }));
    expect(store.getState().selectedChannel).toBeNull();
  });

  it.each([
    ['an accepted channel', '["c-18"]', false],
    ['an unreadable list', '{kaputt', true],
  ])('%s in session storage', (_name, stored, gated) => {
    sessionStorage.setItem(NSFW_KEY, stored);
    show(channel('c-18', { is_nsfw: true }));
    expect(screen.queryByText('Achtung: NSFW-Inhalte (18+)') !== null).toBe(gated);
  });
});

const me = { id: 'u-me', username: 'alice' };
const server: Server = { id: 's-1', name: 'Alpha', owner_id: 'u-owner' };
const written = (id: string, fields: Partial<Message> = {}): Message => ({
  id,
  channel_id: 'c-1',
  user_id: 'u-bob',
  username: 'bob',
  content: `Text ${id}`,
  created_at: '2026-03-05T10:00:00Z',
  ...fields,
});

function showChannel(messages: Message[], fields: Partial<ShellFields> = {}) {
  sessionStore.setState({ user: me });
  gatewayStore.setState({ messages, currentChannel: 'c-1' });
  const stores = shellWithChat({
    selectedServer: server,
    selectedChannel: channel('c-1'),
    channels: [channel('c-1'), channel('c-2')],
    ...fields,
  });
  render(<ChatArea host={stores.store} chat={stores.chat} />);
  return stores;
}

function rightClick(messageId: string, clientY: number) {
  Object.defineProperty(window, 'innerHeight', { configurable: true, value: 800 });
  fireEvent.contextMenu(document.getElementById(`msg-${messageId}`) as HTMLElement, { clientX: 40, clientY });
}

const menuLabels = () =>
  within(screen.getByRole('menu', { name: 'Nachricht' }))
    .getAllByRole('menuitem')
    .map((item) => item.textContent);

describe('message context menu', () => {
  afterEach(() => {
    gatewayStore.getState().disconnect();
    sessionStore.setState({ user: null });
  });

  it.each([
    ['opens downwards with room below', 500, { top: '500px' }],
    ['opens upwards near the bottom', 600, { top: `${600 - 250}px` }],
  ])('%s', (_name, y, style) => {
    // A menu of 200 × 250 px in a window 800 px high.
    const measure = vi
      .spyOn(HTMLElement.prototype, 'getBoundingClientRect')
      .mockReturnValue(DOMRect.fromRect({ width: 200, height: 250 }));
    showChannel([written('m-1')]);
    rightClick('m-1', y);
    expect(screen.getByRole('menu', { name: 'Nachricht' })).toHaveStyle(style);
    measure.mockRestore();
  });

  it("on another member's message offers no edit, pin or delete", () => {
    showChannel([written('m-1')]);
    rightClick('m-1', 100);
    expect(menuLabels()).toEqual([
      '↩ Antworten',
      '↪️ Weiterleiten',
      '👍',
      '👎',
      '❤️',
      '😂',
      '😮',
      '😢',
      '🎉',
      '🔥',
      '📋 Kopieren',
      '🔖 Lesezeichen',
      '👤 Profil',
      '🚩 Melden',
      '🔗 Link kopieren',
    ]);
    expect(
      screen.getAllByRole('separator').filter((line) => line.classList.contains('context-menu-divider')),
    ).toHaveLength(2);
  });

  it('offers the owner all eleven items, the pin reading by the pin state', () => {
    sessionStore.setState({ user: me });
    showChannel([written('m-1', { user_id: me.id, pinned: true })], { selectedServer: { ...server, owner_id: me.id } });
    rightClick('m-1', 100);
    const labels = menuLabels();
    expect(labels.slice(0, 5)).toEqual([
      '↩ Antworten',
      '✏️ Bearbeiten',
      '📌 Entpinnen',
      '🗑️ Löschen',
      '↪️ Weiterleiten',
    ]);
    expect(labels.slice(-5)).toEqual(['📋 Kopieren', '🔖 Lesezeichen', '👤 Profil', '🚩 Melden', '🔗 Link kopieren']);
  });

  it('an item acts and closes the menu; Antworten sets the reply target', async () => {
    const { chat } = showChannel([written('m-1')]);
    rightClick('m-1', 100);
    await userEvent.click(screen.getByRole('menuitem', { name: '↩ Antworten' }));
    expect(screen.queryByRole('menu', { name: 'Nachricht' })).toBeNull();
    expect(chat.getState().replyTo?.id).toBe('m-1');
  });

  it('Weiterleiten lists the text channels and recent conversations, or says there are none', async () => {
    const { store, chat } = showChannel([written('m-1')], {
      channels: [channel('allgemein'), channel('sprache', { type: 'voice' })],
      recentDms: [
        { other_id: 'u-carl', username: 'carl', last_message: '', last_message_at: '', last_sender_id: null },
      ],
    });
    rightClick('m-1', 100);
    await userEvent.click(screen.getByRole('menuitem', { name: '↪️ Weiterleiten' }));
    const dialog = screen.getByRole('dialog', { name: '↪️ Weiterleiten an...' });
    expect(within(dialog).getByText('Kanäle in Alpha')).toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: '#allgemein' })).toBeInTheDocument();
    expect(within(dialog).queryByRole('button', { name: '#sprache' })).toBeNull();
    expect(within(dialog).getByText('Direktnachrichten')).toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: /carl/ })).toBeInTheDocument();

    act(() => store.setState({ channels: [], recentDms: [] }));
    expect(within(dialog).getByText('Keine Ziele verfügbar')).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Abbrechen' }));
    expect(chat.getState().forwardMessage).toBeNull();
  });
});

describe('shown messages', () => {
  afterEach(() => gatewayStore.getState().disconnect());

  it("are another channel's until the gateway follows the selected one", () => {
    gatewayStore.setState({ messages: [written('m-old', { channel_id: 'c-9' })], currentChannel: 'c-9' });
    const { store, chat } = shellWithChat({ selectedServer: server, selectedChannel: channel('c-1') });
    render(<ChatArea host={store} chat={chat} />);
    expect(document.getElementById('msg-m-old')).toBeNull();
    expect(screen.getByText('Willkommen in #c-1!')).toBeInTheDocument();

    act(() => gatewayStore.setState({ currentChannel: 'c-1', messages: [written('m-1')] }));
    expect(document.getElementById('msg-m-1')).not.toBeNull();
  });
});

describe('typing line', () => {
  afterEach(() => gatewayStore.getState().disconnect());

  it.each([
    [[['u-1', 'bob']], 'bob tippt...'],
    [
      [
        ['u-1', 'bob'],
        ['u-2', 'carl'],
      ],
      'bob, carl tippen...',
    ],
  ])('%j', (typing, text) => {
    showChannel([written('m-1')]);
    act(() =>
      gatewayStore.setState({
        typingUsers: new Map(typing.map(([id, username]) => [id as string, { username: username as string, time: 0 }])),
      }),
    );
    expect(document.querySelector('.typing-indicator')?.textContent).toBe(text);
  });

  it('is absent while nobody types', () => {
    showChannel([]);
    expect(document.querySelector('.typing-indicator')).toBeNull();
  });
});
