import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { MessageSearchDialog } from './MessageSearchDialog';
import type { SearchResult } from './searchRequests';

const fifthOfMarch = new Date(2026, 2, 5, 14, 7).toISOString();
const found: SearchResult = {
  id: 'm-7',
  channel_id: 'c-2',
  channel_name: 'plaudern',
  username: 'bob',
  avatar: null,
  content: 'Das Treffen ist am Freitag',
  created_at: fifthOfMarch,
  attachments: [
    { url: '/uploads/a.png', filename: 'a.png', mimetype: 'image/png', size: 10 },
    { url: '/uploads/b.pdf', filename: 'b.pdf', mimetype: 'application/pdf', size: 20 },
  ],
};

let requests: RecordedRequest[];
let restore: () => void;
let answer: (request: RecordedRequest) => FakeAnswer | Promise<FakeAnswer>;

beforeEach(() => {
  answer = () => ({ status: 200, data: { results: [found] } });
  ({ requests, restore } = recordRequests((request) => answer(request)));
});

afterEach(() => restore());

function renderDialog(channel: { id: string; name: string } | null = { id: 'c-1', name: 'allgemein' }) {
  const onOpenResult = vi.fn();
  const onClose = vi.fn();
  render(<MessageSearchDialog serverId="s-1" channel={channel} onOpenResult={onOpenResult} onClose={onClose} />);
  return { onOpenResult, onClose, input: screen.getByRole('textbox', { name: 'Nachrichten durchsuchen...' }) };
}

const urls = () => requests.map((request) => `${request.method} ${request.url}`);

describe('searching', () => {
  it('the input has the focus; before a search the hint shows', () => {
    const { input } = renderDialog();
    expect(input).toHaveFocus();
    expect(screen.getByText('Suchbegriff eingeben und Enter drücken (mind. 2 Zeichen).')).toBeInTheDocument();
  });

  it.each([
    ['one character', 'a'],
    ['one character between blanks', '  a  '],
    ['only blanks', '    '],
  ])('%s sends nothing, by Enter or by the button', async (_name, text) => {
    const { input } = renderDialog();
    await userEvent.type(input, `${text}{Enter}`);
    await userEvent.click(screen.getByRole('button', { name: 'Suchen' }));
    expect(requests).toEqual([]);
    expect(screen.getByText('Suchbegriff eingeben und Enter drücken (mind. 2 Zeichen).')).toBeInTheDocument();
  });

  it('Enter sends the trimmed query alone when no filter is set', async () => {
    const { input } = renderDialog();
    await userEvent.type(input, '  Treffen am  {Enter}');
    expect(urls()).toEqual(['GET /servers/s-1/search?q=Treffen%20am']);
  });

  it('the button sends the query with the ticked channel, the trimmed author and the content kind', async () => {
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen');
    await userEvent.type(screen.getByRole('textbox', { name: 'von @user' }), ' bob ');
    await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Inhalt' }), 'Hat Datei');
    await userEvent.click(screen.getByRole('checkbox', { name: 'Nur #allgemein' }));
    await userEvent.click(screen.getByRole('button', { name: 'Suchen' }));
    expect(urls()).toEqual(['GET /servers/s-1/search?q=Treffen&channelId=c-1&from=bob&has=file']);
  });

  it('without an open channel there is no channel box', () => {
    renderDialog(null);
    expect(screen.queryByRole('checkbox')).toBeNull();
  });

  it('shows "Suche..." while the request runs', async () => {
    let release: (answer: FakeAnswer) => void = () => undefined;
    answer = () => new Promise((resolve) => (release = resolve));
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen{Enter}');
    expect(screen.getByText('Suche...')).toBeInTheDocument();
    release({ status: 200, data: { results: [found] } });
    expect(await screen.findByText('bob')).toBeInTheDocument();
    expect(screen.queryByText('Suche...')).toBeNull();
  });

  it.each<[string, FakeAnswer]>([
    ['an empty answer', { status: 200, data: { results: [] } }],
    ['an answer without results', { status: 200, data: {} }],
    ['a failure', { status: 500, data: { error: 'kaputt' } }],
  ])('%s reads "Keine Ergebnisse gefunden."', async (_name, reply) => {
    answer = () => reply;
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen{Enter}');
    expect(await screen.findByText('Keine Ergebnisse gefunden.')).toBeInTheDocument();
  });
});

describe('a result', () => {
  it('shows author, channel, day and time, content and the number of attachments', async () => {
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen{Enter}');
    const result = await screen.findByRole('button', { name: /Das Treffen ist am Freitag/ });
    expect(within(result).getByText('bob')).toBeInTheDocument();
    expect(within(result).getByText('in #plaudern')).toBeInTheDocument();
    expect(within(result).getByText('05.03., 14:07')).toBeInTheDocument();
    expect(within(result).getByText('📎 2 Anhänge')).toBeInTheDocument();
  });

  it('without attachments shows no attachment line', async () => {
    answer = () => ({ status: 200, data: { results: [{ ...found, attachments: [] }] } });
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen{Enter}');
    await screen.findByText('bob');
    expect(screen.queryByText(/📎/)).toBeNull();
  });

  it('a click hands the result on', async () => {
    const { input, onOpenResult } = renderDialog();
    await userEvent.type(input, 'Treffen{Enter}');
    await userEvent.click(await screen.findByText('Das Treffen ist am Freitag'));
    expect(onOpenResult).toHaveBeenCalledWith(found);
  });

  it('✕ closes the dialog', async () => {
    const { onClose } = renderDialog();
    await userEvent.click(screen.getByRole('button', { name: 'Schließen' }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe('the number of results and more of them', () => {
  const numbered = (n: number): SearchResult => ({ ...found, id: `m-${n}`, content: `Treffer ${n}` });
  const cursorOf = (request: RecordedRequest) => new URL(request.url, 'http://x').searchParams.get('cursor');

  /** Three pages of two, the last without a cursor. */
  function pagesOfTwo(total = 6, totalExact = true) {
    answer = (request) => {
      const page = Number(cursorOf(request) ?? '0');
      return {
        status: 200,
        data: {
          results: [numbered(page * 2 + 1), numbered(page * 2 + 2)],
          total,
          total_exact: totalExact,
          next_cursor: page < 2 ? String(page + 1) : null,
        },
      };
    };
  }

  it.each<[string, number, boolean, string]>([
    ['one', 1, true, '1 Ergebnis'],
    ['the total, not the page', 30, true, '30 Ergebnisse'],
    ['a lower bound', 1001, false, 'Mehr als 1.000 Ergebnisse'],
  ])('names %s', async (_name, total, totalExact, text) => {
    answer = () => ({ status: 200, data: { results: [found], total, total_exact: totalExact, next_cursor: null } });
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen{Enter}');
    expect(await screen.findByRole('status')).toHaveTextContent(text);
  });

  it('an answer without a total counts its results and offers no more', async () => {
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen{Enter}');
    expect(await screen.findByRole('status')).toHaveTextContent('1 Ergebnis');
    expect(screen.queryByRole('button', { name: 'Mehr laden' })).toBeNull();
  });

  it('"Mehr laden" asks for the next page with the same question and adds it, until the last', async () => {
    pagesOfTwo();
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen');
    await userEvent.type(screen.getByRole('textbox', { name: 'von @user' }), '@bob');
    await userEvent.click(screen.getByRole('button', { name: 'Suchen' }));
    expect(await screen.findByText('Treffer 2')).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('6 Ergebnisse');

    await userEvent.click(screen.getByRole('button', { name: 'Mehr laden' }));
    expect(await screen.findByText('Treffer 4')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Mehr laden' }));
    expect(await screen.findByText('Treffer 6')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Mehr laden' })).toBeNull();
    const shown = screen.getAllByRole('button', { name: /Treffer/ }).map((button) => button.textContent ?? '');
    expect(shown.map((text) => /Treffer \d/.exec(text)?.[0])).toEqual([1, 2, 3, 4, 5, 6].map((n) => `Treffer ${n}`));
    expect(urls()).toEqual([
      'GET /servers/s-1/search?q=Treffen&from=%40bob',
      'GET /servers/s-1/search?q=Treffen&from=%40bob&cursor=1',
      'GET /servers/s-1/search?q=Treffen&from=%40bob&cursor=2',
    ]);
  });

  it('scrolling to the end of the list loads the next page, once while it is on its way', async () => {
    pagesOfTwo();
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen{Enter}');
    await screen.findByText('Treffer 2');
    const list = screen.getByTestId('search-results');
    Object.defineProperties(list, {
      scrollHeight: { configurable: true, value: 1000 },
      clientHeight: { configurable: true, value: 400 },
      scrollTop: { configurable: true, writable: true, value: 0 },
    });
    fireEvent.scroll(list);
    expect(requests).toHaveLength(1);
    list.scrollTop = 600;
    fireEvent.scroll(list);
    fireEvent.scroll(list);
    expect(await screen.findByText('Treffer 4')).toBeInTheDocument();
    expect(requests.map(cursorOf)).toEqual([null, '1']);
  });

  it('a next page that fails keeps the results and the button to try again', async () => {
    pagesOfTwo();
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen{Enter}');
    await screen.findByText('Treffer 2');
    answer = () => ({ status: 500, data: { error: 'kaputt' } });
    await userEvent.click(screen.getByRole('button', { name: 'Mehr laden' }));
    expect(await screen.findByRole('button', { name: 'Mehr laden' })).toBeEnabled();
    expect(screen.getByText('Treffer 1')).toBeInTheDocument();
    pagesOfTwo();
    await userEvent.click(screen.getByRole('button', { name: 'Mehr laden' }));
    expect(await screen.findByText('Treffer 4')).toBeInTheDocument();
  });

  it('a new search replaces the pages shown', async () => {
    pagesOfTwo();
    const { input } = renderDialog();
    await userEvent.type(input, 'Treffen{Enter}');
    await userEvent.click(await screen.findByRole('button', { name: 'Mehr laden' }));
    await screen.findByText('Treffer 4');
    answer = () => ({ status: 200, data: { results: [found], total: 1, total_exact: true, next_cursor: null } });
    await userEvent.type(input, '{Enter}');
    expect(await screen.findByText('Das Treffen ist am Freitag')).toBeInTheDocument();
    expect(screen.queryByText('Treffer 1')).toBeNull();
    expect(screen.getByRole('status')).toHaveTextContent('1 Ergebnis');
  });
});
