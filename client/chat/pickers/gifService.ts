// The GIF service's two requests, trending and search, and the picture address of each result. The
// client asks the service directly; its address and key are build settings (core/config).
import type { GifServiceConfig } from '../../core/config';

/** How many GIFs one request asks for. */
export const GIF_RESULT_LIMIT = 24;

interface GifFormat {
  url?: string;
}

/** One result as the service answers it. */
export interface GifResult {
  id: string;
  content_description?: string;
  media?: { tinygif?: GifFormat; gif?: GifFormat }[];
}

/** A result the picker can show: its small picture's address and its description. */
export interface GifChoice {
  id: string;
  description: string;
  url: string;
}

/** The trending GIFs for a blank query, otherwise the search for it. */
export function gifRequestUrl(service: GifServiceConfig, query: string): string {
  const params = new URLSearchParams();
  const trimmed = query.trim();
  if (trimmed) params.set('q', trimmed);
  params.set('key', service.key);
  params.set('limit', String(GIF_RESULT_LIMIT));
  return `${service.baseUrl}/v1/${trimmed ? 'search' : 'trending'}?${params.toString()}`;
}

/** The small rendition of the first media entry, else its full GIF; null when it has neither. */
export function gifPictureUrl(result: GifResult): string | null {
  const formats = result.media?.[0];
  return formats?.tinygif?.url || formats?.gif?.url || null;
}

/** The results that have a picture, in the service's order. */
export function gifChoices(results: readonly GifResult[]): GifChoice[] {
  return results.flatMap((result) => {
    const url = gifPictureUrl(result);
    return url ? [{ id: result.id, description: result.content_description ?? '', url }] : [];
  });
}

/** Asks the service; rejects when the request fails or the answer holds no result list. */
export async function fetchGifs(service: GifServiceConfig, query: string): Promise<GifChoice[]> {
  const answer = await fetch(gifRequestUrl(service, query));
  if (!answer.ok) throw new Error(`GIF service answered ${answer.status}`);
  const body = (await answer.json()) as { results?: unknown };
  if (!Array.isArray(body.results)) throw new Error('GIF service answered no results');
  return gifChoices(body.results as GifResult[]);
}
