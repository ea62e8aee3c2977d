// What the preview strip shows for one address: an embedded player for video and music links, a
// card from the backend's page summary for anything else, or nothing.
import { linkPreview } from '../chatRequests';
import { httpAddress, linkAddresses, spotifyEmbed, youtubeEmbed, youtubeVideoId } from './addresses';

const MOST_PREVIEWS = 3;
const DESCRIPTION_LENGTH = 200;

export type LinkPreview =
  | { type: 'youtube'; url: string; embedUrl: string; title: string; siteName: string }
  | { type: 'spotify'; url: string; embedUrl: string; siteName: string }
  | {
      type: 'generic';
      url: string;
      title: string;
      description: string;
      /** An http(s) picture address, or null when the page names none usable. */
      image: string | null;
      siteName: string;
    };

/** The distinct addresses of the content in order of appearance, at most three. */
export function previewAddresses(content: string): string[] {
  return [...new Set(linkAddresses(content))].slice(0, MOST_PREVIEWS);
}

/** The player preview of a video or music link; null for other addresses. */
export function embedPreview(url: string): LinkPreview | null {
  const videoId = youtubeVideoId(url);
  if (videoId) {
    return { type: 'youtube', url, embedUrl: youtubeEmbed(videoId), title: 'YouTube Video', siteName: 'YouTube' };
  }
  const spotify = spotifyEmbed(url);
  if (spotify) return { type: 'spotify', url, embedUrl: spotify, siteName: 'Spotify' };
  return null;
}

/** The first 200 characters, followed by "..." when there were more. */
export function shortDescription(description: string): string {
  const characters = Array.from(description);
  if (characters.length <= DESCRIPTION_LENGTH) return description;
  return `${characters.slice(0, DESCRIPTION_LENGTH).join('')}...`;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The backend's summary of the page as a card; null when the request fails or names no title. */
export async function genericPreview(url: string, signal: AbortSignal): Promise<LinkPreview | null> {
  let answer: unknown;
  try {
    answer = await linkPreview(url, signal);
  } catch {
    return null;
  }
  if (typeof answer !== 'object' || answer === null) return null;
  const fields = answer as Record<string, unknown>;
  const title = text(fields.title);
  if (title === '') return null;
  const image = text(fields.image);
  return {
    type: 'generic',
    url,
    title,
    description: text(fields.description),
    image: image === '' ? null : httpAddress(image),
    siteName: text(fields.siteName),
  };
}

export function loadPreview(url: string, signal: AbortSignal): Promise<LinkPreview | null> {
  const embed = embedPreview(url);
  return embed ? Promise.resolve(embed) : genericPreview(url, signal);
}
