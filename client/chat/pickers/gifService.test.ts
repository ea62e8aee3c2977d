import { afterEach, describe, expect, it, vi } from 'vitest';
import { fetchGifs, gifChoices, gifRequestUrl, type GifResult } from './gifService';

const service = { baseUrl: 'https://gifs.example.org', key: 'ABC123DEF456', attribution: '' };

afterEach(() => vi.unstubAllGlobals());

describe('GIF service requests', () => {
  it.each([
    [
      'a blank query asks for the trending GIFs',
      '  ',
      'https://gifs.example.org/v1/trending?key=ABC123DEF456&limit=24',
    ],
    ['a query is searched', 'katze', 'https://gifs.example.org/v1/search?q=katze&key=ABC123DEF456&limit=24'],
    [
      'the query is URL-encoded',
      'grüße & küsse',
      'https://gifs.example.org/v1/search?q=gr%C3%BC%C3%9Fe+%26+k%C3%BCsse&key=ABC123DEF456&limit=24',
    ],
  ])('%s', (_name, query, url) => {
    expect(gifRequestUrl(service, query)).toBe(url);
  });

  it('takes the small rendition, else the full GIF, and skips results without a picture', () => {
    const results: GifResult[] = [
      {
        id: '1',
        content_description: 'Katze',
        media: [{ tinygif: { url: 'https://m/1-tiny.gif' }, gif: { url: 'https://m/1.gif' } }],
      },
      { id: '2', media: [{ gif: { url: 'https://m/2.gif' } }] },
      { id: '3', content_description: 'leer', media: [{}] },
      { id: '4', content_description: 'ohne Medien' },
      { id: '5', media: [{ tinygif: { url: '' }, gif: { url: 'https://m/5.gif' } }] },
    ];
    expect(gifChoices(results)).toEqual([
      { id: '1', description: 'Katze', url: 'https://m/1-tiny.gif' },
      { id: '2', description: '', url: 'https://m/2.gif' },
      { id: '5', description: '', url: 'https://m/5.gif' },
    ]);
  });

  it('reads the results of an answer and rejects a failed one', async () => {
    const fetchMock = vi
      .fn()
      .mockResolvedValueOnce(Response.json({ results: [{ id: '1', media: [{ gif: { url: 'https://m/1.gif' } }] }] }))
      .mockResolvedValueOnce(new Response('kaputt', { status: 500 }))
      .mockResolvedValueOnce(Response.json({ error: 'key' }));
    vi.stubGlobal('fetch', fetchMock);
    await expect(fetchGifs(service, 'a')).resolves.toEqual([{ id: '1', description: '', url: 'https://m/1.gif' }]);
    await expect(fetchGifs(service, 'b')).rejects.toThrow();
    await expect(fetchGifs(service, 'c')).rejects.toThrow();
  });
});
