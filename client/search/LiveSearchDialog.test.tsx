import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { LIVE_SEARCH_DELAY_MS, LiveSearchDialog } from './LiveSearchDialog';
import type { SearchResult } from './searchRequests';

const result = (id: string, fields: Partial<SearchResult> = {}): SearchResult => ({
  id,
  channel_id: 'c-2',
  channel_name: 'plaudern',
  username: 'bob',
  avatar: null,
  content: `Nachricht ${id}`,
  created_at: new Date(2026, 2, 5, 14, 7).toISOString(),
  attachments: [],
  ...fields,
});

let requests: RecordedRequest[];
let restore: () => void;
/** The open requests by query, each answered when the test says so. */
let pending: Map<string, (answer: FakeAnswer) => void>;

beforeEach(() => {
  vi.useFakeTimers();
  pending = new Map();
  ({ requests, restore } = recordRequests(
    (request) =>
      new Promise((resolve) => {
        pending.set(new URL(request.url, 'http://x').searchParams.get('q') ?? '', resolve);
      }),
  ));
});

afterEach(() => {
  restore();
  vi.useRealTimers();
});

const channels = [
  { id: 'c-1', name: 'allgemein' },
  { id: 'c-2', name: 'plaudern' },
];

function renderDialog() {
  const onOpenChannel = vi.fn();
  const onClose = vi.fn();
  render(<LiveSearchDialog serverId="s-1" channels={channels} onOpenChannel={onOpenChannel} onClose={onClose} />);
  return { onOpenChannel, onClose, input: screen.getByRole('textbox', { name: 'Nachrichten durchsuchen...' }) };
}

/** Lets the time pass, with the requests it starts reaching the backend. */
async function pass(ms: number) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

/** Types the text one key after the other, 100 ms apart. */
async function typeSlowly(input: HTMLElement, text: string) {
  for (let length = 1; length <= text.length; length++) {
    fireEvent.change(input, { target: { value: text.slice(0, length) } });
    await pass(100);
  }
}

async function answer(query: string, results: SearchResult[] | 'failure') {
  const release = pending.get(query);
  if (!release) throw new Error(`no open request for ${query}`);
  pending.delete(query);
  await act(async () => {
    release(results === 'failure' ? { status: 500, data: { error: 'kaputt' } } : { status: 200, data: { results } });
    await vi.advanceTimersByTimeAsync(0);
  });
}

const urls = () => requests.map((request) => request.url);

describe('when it searches', () => {
  it('typing quickly sends one request, 400 ms after the last key, with the query as typed', async () => {
    const { input } = renderDialog();
    expect(input).toHaveFocus();
    await typeSlowly(input, 'Tref ');
    await pass(LIVE_SEARCH_DELAY_MS - 100 - 1);
    expect(requests).toEqual([]);
    await pass(1);
    expect(urls()).toEqual(['/servers/s-1/search?q=Tref%20&limit=25']);
  });

  it('one character sends nothing and asks for two', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'T' } });
    await pass(LIVE_SEARCH_DELAY_MS * 3);
    expect(requests).toEqual([]);
    expect(screen.getByText('Mindestens 2 Zeichen eingeben')).toBeInTheDocument();
  });

  it('a filter change restarts the wait and is sent with the query', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'Treffen' } });
    await pass(300);
    fireEvent.change(screen.getByRole('combobox', { name: 'Kanal' }), { target: { value: 'c-2' } });
    await pass(300);
    fireEvent.change(screen.getByRole('textbox', { name: 'Von: Username' }), { target: { value: ' bob ' } });
    await pass(300);
    fireEvent.change(screen.getByRole('combobox', { name: 'Hat' }), { target: { value: 'image' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    expect(urls()).toEqual(['/servers/s-1/search?q=Treffen&limit=25&channelId=c-2&from=bob&has=image']);
  });

  it('the channel choice offers all channels and each given one', () => {
    renderDialog();
    const options = within(screen.getByRole('combobox', { name: 'Kanal' })).getAllByRole('option');
    expect(options.map((option) => option.textContent)).toEqual(['Alle Kanäle', '#allgemein', '#plaudern']);
  });
});

describe('its answers', () => {
  it('shows ⏳ while a request runs', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'Treffen' } });
    expect(screen.queryByText('⏳')).toBeNull();
    await pass(LIVE_SEARCH_DELAY_MS);
    expect(screen.getByText('⏳')).toBeInTheDocument();
    await answer('Treffen', [result('m-1')]);
    expect(screen.queryByText('⏳')).toBeNull();
  });

  it('an answer to an older query than the newest sent is dropped', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'Tre' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    fireEvent.change(input, { target: { value: 'Treffen' } });
    await pass(LIVE_SEARCH_DELAY_MS);

    await answer('Treffen', [result('m-new')]);
    await answer('Tre', [result('m-old')]);

    expect(screen.getByText('Nachricht m-new')).toBeInTheDocument();
    expect(screen.queryByText('Nachricht m-old')).toBeNull();
  });

  it('an answer that arrives after the query became too short is dropped', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'Tre' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    fireEvent.change(input, { target: { value: 'T' } });
    await answer('Tre', [result('m-old')]);
    expect(screen.queryByText('Nachricht m-old')).toBeNull();
    expect(screen.getByText('Mindestens 2 Zeichen eingeben')).toBeInTheDocument();
  });

  it('a failure keeps the previous results', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'Tre' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    await answer('Tre', [result('m-1')]);
    fireEvent.change(input, { target: { value: 'Treffen' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    await answer('Treffen', 'failure');
    expect(screen.getByText('Nachricht m-1')).toBeInTheDocument();
    expect(screen.queryByText('⏳')).toBeNull();
  });

  it('an empty answer names the query', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'nichts da' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    await answer('nichts da', []);
    expect(screen.getByText('Keine Ergebnisse für „nichts da"')).toBeInTheDocument();
  });

  it('a result shows author in the role colour, channel, date with year, text or "[Anhang]" and attachments', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'Bild' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    const pictures = [
      { url: '/uploads/a.png', filename: 'a.png', mimetype: 'image/png', size: 10 },
      { url: '/uploads/b.png', filename: 'b.png', mimetype: 'image/png', size: 10 },
    ];
    await answer('Bild', [
      result('m-1', { content: ' ', attachments: pictures, role_color: '#ff0000' }),
      result('m-2', { username: 'cleo' }),
    ]);

    const [first, second] = screen.getAllByRole('button', { name: /plaudern/ });
    expect(within(first!).getByText('bob')).toHaveStyle({ color: '#ff0000' });
    expect(within(first!).getByText('#plaudern')).toBeInTheDocument();
    expect(within(first!).getByText('05.03.2026, 14:07')).toBeInTheDocument();
    expect(within(first!).getByText('[Anhang]')).toBeInTheDocument();
    expect(within(first!).getByText('📎 2 Anhänge')).toBeInTheDocument();
    expect(within(second!).getByText('Nachricht m-2')).toBeInTheDocument();
    expect(within(second!).queryByText(/📎/)).toBeNull();
    expect(screen.getByText('2 Ergebnisse gefunden')).toBeInTheDocument();
  });
});

describe('more results', () => {
  async function answerPage(query: string, data: object) {
    const release = pending.get(query)!;
    pending.delete(query);
    await act(async () => {
      release({ status: 200, data });
      await vi.advanceTimersByTimeAsync(0);
    });
  }

  it('"Mehr laden" sends the cursor with the query, limit and filters and adds the page', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'Treffen' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Von: Username' }), { target: { value: '@bob' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    await answerPage('Treffen', { results: [result('m-1')], total: 2, total_exact: true, next_cursor: 'e17' });
    expect(screen.getByText('2 Ergebnisse gefunden')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Mehr laden' }));
    await pass(0);
    expect(screen.getByRole('button', { name: 'Lädt...' })).toBeDisabled();
    expect(urls().at(-1)).toBe('/servers/s-1/search?q=Treffen&limit=25&from=%40bob&cursor=e17');
    await answerPage('Treffen', { results: [result('m-2')], total: 2, total_exact: true, next_cursor: null });
    expect(screen.getByText('Nachricht m-1')).toBeInTheDocument();
    expect(screen.getByText('Nachricht m-2')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Mehr laden|Lädt/ })).toBeNull();
  });

  it('a next page that arrives after the query changed is dropped', async () => {
    const { input } = renderDialog();
    fireEvent.change(input, { target: { value: 'Treffen' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    await answerPage('Treffen', { results: [result('m-1')], total: 9, total_exact: true, next_cursor: 'e17' });
    fireEvent.click(screen.getByRole('button', { name: 'Mehr laden' }));
    await pass(0);
    fireEvent.change(input, { target: { value: 'Treff' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    await answerPage('Treff', { results: [result('m-9')], total: 1, total_exact: true, next_cursor: null });
    await answerPage('Treffen', { results: [result('m-2')], total: 9, total_exact: true, next_cursor: null });
    expect(screen.getByText('Nachricht m-9')).toBeInTheDocument();
    expect(screen.queryByText('Nachricht m-2')).toBeNull();
    expect(screen.getByText('1 Ergebnis gefunden')).toBeInTheDocument();
  });
});

describe('leaving it', () => {
  it("a click on a result opens the result's channel", async () => {
    const { input, onOpenChannel } = renderDialog();
    fireEvent.change(input, { target: { value: 'Treffen' } });
    await pass(LIVE_SEARCH_DELAY_MS);
    await answer('Treffen', [result('m-1')]);
    fireEvent.click(screen.getByText('Nachricht m-1'));
    expect(onOpenChannel).toHaveBeenCalledWith('c-2');
  });

  it.each([
    [
      'Escape in the input',
      () => fireEvent.keyDown(screen.getByRole('textbox', { name: /durchsuchen/ }), { key: 'Escape' }),
    ],
    ['✕', () => fireEvent.click(screen.getByRole('button', { name: 'Schließen' }))],
  ])('%s closes it', (_name, act) => {
    const { onClose } = renderDialog();
    act();
    expect(onClose).toHaveBeenCalledOnce();
  });
});
