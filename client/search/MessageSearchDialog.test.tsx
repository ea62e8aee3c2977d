import { render, screen, within } from '@testing-library/react';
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
