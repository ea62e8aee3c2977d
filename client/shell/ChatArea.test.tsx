import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import type { Channel } from '../core/records';
import { ChatArea } from './ChatArea';
import { NSFW_KEY } from './nsfwAccepted';
import { createShellStore } from './shellStore';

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
  const store = createShellStore();
  store.getState().set({ selectedChannel: selected });
  render(<ChatArea store={store} />);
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
