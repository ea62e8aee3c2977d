import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Bookmark } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { BookmarksPanel } from './BookmarksPanel';

const bookmark = (id: string, fields: Partial<Bookmark> = {}): Bookmark => ({
  id,
  message_id: `m-${id}`,
  server_id: 's-1',
  channel_id: 'c-1',
  channel_name: 'allgemein',
  username: 'bob',
  avatar: null,
  content: `Notiz ${id}`,
  msg_created_at: new Date(2026, 2, 5, 14, 7).toISOString(),
  ...fields,
});

let requests: RecordedRequest[];
let restore: () => void;
let reply: FakeAnswer;

beforeEach(() => {
  reply = { status: 200, data: { success: true } };
  ({ requests, restore } = recordRequests(() => reply));
});

afterEach(() => restore());

function renderPanel(bookmarks: Bookmark[]) {
  const handlers = { onOpen: vi.fn(), onRemoved: vi.fn(), onClose: vi.fn() };
  render(<BookmarksPanel bookmarks={bookmarks} {...handlers} />);
  return handlers;
}

const entries = () => [...document.querySelectorAll('.bookmark-entry')];

describe('the list', () => {
  it('shows per bookmark avatar, author, channel, date, text or "[Anhang]" and the note', () => {
    renderPanel([bookmark('1', { note: 'für später' }), bookmark('2', { content: ' ', username: 'cleo' })]);
    const [first, second] = entries() as HTMLElement[];
    expect(within(first!).getByText('bob')).toBeInTheDocument();
    expect(within(first!).getByText('#allgemein')).toBeInTheDocument();
    expect(within(first!).getByText('05.03.2026')).toBeInTheDocument();
    expect(within(first!).getByText('Notiz 1')).toBeInTheDocument();
    expect(within(first!).getByText('📝 für später')).toBeInTheDocument();
    expect(within(second!).getByText('[Anhang]')).toBeInTheDocument();
    expect(within(second!).queryByText(/📝/)).toBeNull();
    expect(second!.querySelector('.avatar-fallback')).toHaveTextContent('C');
  });

  it('without bookmarks reads "Noch keine Lesezeichen", also while filtering', async () => {
    renderPanel([]);
    expect(screen.getByText('Noch keine Lesezeichen')).toBeInTheDocument();
    await userEvent.type(screen.getByRole('textbox', { name: 'Lesezeichen suchen...' }), 'x');
    expect(screen.getByText('Noch keine Lesezeichen')).toBeInTheDocument();
    expect(screen.queryByText('Keine Treffer')).toBeNull();
  });

  it('the filter keeps the matching bookmarks; none matching reads "Keine Treffer"', async () => {
    renderPanel([bookmark('1'), bookmark('2', { channel_name: 'kochen' })]);
    const filter = screen.getByRole('textbox', { name: 'Lesezeichen suchen...' });
    await userEvent.type(filter, 'KOCH');
    expect(entries().map((entry) => entry.querySelector('.bookmark-content')?.textContent)).toEqual(['Notiz 2']);
    await userEvent.clear(filter);
    await userEvent.type(filter, 'nirgends');
    expect(entries()).toEqual([]);
    expect(screen.getByText('Keine Treffer')).toBeInTheDocument();
  });
});

describe('actions', () => {
  it('"Entfernen" deletes by the message id, then asks for the list again, without opening the message', async () => {
    const { onRemoved, onOpen } = renderPanel([bookmark('b-9', { message_id: 'm-42' })]);
    await userEvent.click(screen.getByRole('button', { name: 'Entfernen' }));
    await waitFor(() => expect(onRemoved).toHaveBeenCalledOnce());
    expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual(['DELETE /bookmarks/m-42']);
    expect(onOpen).not.toHaveBeenCalled();
  });

  it('a failed removal is silent and loads nothing', async () => {
    reply = { status: 500, data: { error: 'kaputt' } };
    const { onRemoved } = renderPanel([bookmark('1')]);
    await userEvent.click(screen.getByRole('button', { name: 'Entfernen' }));
    await waitFor(() => expect(requests).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(onRemoved).not.toHaveBeenCalled();
  });

  it('a click elsewhere on a bookmark opens it; ✕ closes the panel', async () => {
    const second = bookmark('2');
    const { onOpen, onClose } = renderPanel([bookmark('1'), second]);
    await userEvent.click(screen.getByText('Notiz 2'));
    expect(onOpen).toHaveBeenCalledWith(second);
    await userEvent.click(screen.getByRole('button', { name: 'Schließen' }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});
