import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { GIF_SEARCH_DELAY_MS, GifPicker } from './GifPicker';

const service = { baseUrl: 'https://gifs.example.org', key: 'ABC123DEF456', attribution: 'Powered by Beispiel' };

const gif = (id: string) => ({
  id,
  content_description: `GIF ${id}`,
  media: [{ tinygif: { url: `https://m/${id}.gif` } }],
});

/** A fetch answer with just what the picker reads. */
const answerWith = (results: unknown[] | 'error') =>
  results === 'error'
    ? { ok: false, status: 503, json: () => Promise.resolve({}) }
    : { ok: true, status: 200, json: () => Promise.resolve({ results }) };

/** Each request waits until the test answers it. */
function fakeGifService() {
  const calls: { url: string; answer: (results: unknown[] | 'error') => Promise<void> }[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(
      (url: string) =>
        new Promise((resolve) => {
          calls.push({
            url,
            answer: async (results) => {
              await act(async () => {
                resolve(answerWith(results));
                for (let step = 0; step < 10; step += 1) await Promise.resolve();
              });
            },
          });
        }),
    ),
  );
  return calls;
}

const trendingUrl = 'https://gifs.example.org/v1/trending?key=ABC123DEF456&limit=24';
const searchUrl = (q: string) => `https://gifs.example.org/v1/search?q=${q}&key=ABC123DEF456&limit=24`;
const shownGifs = () => screen.queryAllByRole('button').map((button) => button.getAttribute('aria-label'));

function setUp() {
  const onPick = vi.fn();
  const onClose = vi.fn();
  render(<GifPicker service={service} onPick={onPick} onClose={onClose} />);
  return { onPick, onClose };
}

const type = (text: string) =>
  fireEvent.change(screen.getByPlaceholderText('GIF suchen...'), { target: { value: text } });
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('GIF picker', () => {
  it('loads the trending GIFs on open, shows "Lädt..." meanwhile and returns a clicked GIF\'s address', async () => {
    const calls = fakeGifService();
    const { onPick } = setUp();
    expect(screen.getByPlaceholderText('GIF suchen...')).toHaveFocus();
    expect(calls.map((call) => call.url)).toEqual([trendingUrl]);
    expect(screen.getByText('Lädt...')).toBeInTheDocument();

    await calls[0]?.answer([gif('a'), { id: 'ohne' }, gif('b')]);
    expect(shownGifs()).toEqual(['GIF a', 'GIF b']);
    expect(screen.getByText('Powered by Beispiel')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'GIF b' }));
    expect(onPick).toHaveBeenCalledExactlyOnceWith('https://m/b.gif');
  });

  it('searches once, 400 ms after the last change; a cleared field brings the trending GIFs back', async () => {
    const calls = fakeGifService();
    setUp();
    await calls[0]?.answer([gif('t')]);

    type('k');
    await wait(GIF_SEARCH_DELAY_MS - 100);
    type('ka');
    await wait(GIF_SEARCH_DELAY_MS - 1);
    expect(calls).toHaveLength(1);
    await wait(1);
    expect(calls.map((call) => call.url)).toEqual([trendingUrl, searchUrl('ka')]);
    await calls[1]?.answer([gif('k1'), gif('k2')]);
    expect(shownGifs()).toEqual(['GIF k1', 'GIF k2']);

    type('');
    await wait(GIF_SEARCH_DELAY_MS);
    expect(calls.map((call) => call.url)).toEqual([trendingUrl, searchUrl('ka'), trendingUrl]);
    await calls[2]?.answer([gif('t')]);
    expect(shownGifs()).toEqual(['GIF t']);
  });

  it('says "Keine GIFs gefunden" for an empty answer and keeps the results after a failure', async () => {
    const calls = fakeGifService();
    setUp();
    await calls[0]?.answer([]);
    expect(screen.getByText('Keine GIFs gefunden')).toBeInTheDocument();

    type('hund');
    await wait(GIF_SEARCH_DELAY_MS);
    await calls[1]?.answer([gif('h')]);
    type('hunde');
    await wait(GIF_SEARCH_DELAY_MS);
    await calls[2]?.answer('error');
    expect(shownGifs()).toEqual(['GIF h']);
  });

  it('shows answers in the order they arrive', async () => {
    const calls = fakeGifService();
    setUp();
    type('erst');
    await wait(GIF_SEARCH_DELAY_MS);
    type('dann');
    await wait(GIF_SEARCH_DELAY_MS);
    await calls[2]?.answer([gif('dann')]);
    expect(screen.getByText('Lädt...')).toBeInTheDocument();
    await calls[1]?.answer([gif('erst')]);
    await calls[0]?.answer([gif('trend')]);
    expect(shownGifs()).toEqual(['GIF trend']);
  });

  it('a click outside closes it', () => {
    fakeGifService();
    const { onClose } = setUp();
    fireEvent.mouseDown(screen.getByPlaceholderText('GIF suchen...'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.body);
    expect(onClose).toHaveBeenCalledOnce();
  });
});
