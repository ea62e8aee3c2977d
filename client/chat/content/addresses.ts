// Web addresses in message content: which are pictures, which are players we embed, and which may
// be used as a link or picture source at all.
import { ADDRESS_SOURCE } from './inlineTokens';

const ADDRESS = new RegExp(ADDRESS_SOURCE, 'gu');
const IMAGE_ENDING = /\.(?:jpg|jpeg|png|gif|webp)(?:\?.*)?$/iu;
const PICTURE_SERVICE_HOSTS = [/^(?:media\d*|c)\.tenor\.com$/u, /^(?:media\d*|i)\.giphy\.com$/u];

const YOUTUBE_WATCH_HOSTS = new Set(['youtube.com', 'www.youtube.com', 'm.youtube.com']);
const YOUTUBE_SHORT_HOST = 'youtu.be';
const YOUTUBE_ID = /^[A-Za-z0-9_-]{11}$/u;
const YOUTUBE_EMBED_BASE = 'https://www.youtube-nocookie.com/embed/';

const SPOTIFY_HOST = 'open.spotify.com';
const SPOTIFY_PATH = /^\/(?:intl-[a-z-]+\/)?(track|album|playlist)\/([A-Za-z0-9]+)\/?$/u;
const SPOTIFY_EMBED_BASE = 'https://open.spotify.com/embed/';

/** Every http(s) address of the content, in order of appearance. */
export function linkAddresses(content: string): string[] {
  return content.match(ADDRESS) ?? [];
}

function parsed(url: string): URL | null {
  try {
    return new URL(url);
  } catch {
    return null;
  }
}

/** The address resolved against the page when it is http(s); null for any other scheme. */
export function httpAddress(url: string): string | null {
  try {
    const resolved = new URL(url, window.location.href);
    return resolved.protocol === 'http:' || resolved.protocol === 'https:' ? resolved.href : null;
  } catch {
    return null;
  }
}

export function isImageAddress(url: string): boolean {
  if (IMAGE_ENDING.test(url)) return true;
  const host = parsed(url)?.hostname ?? '';
  return PICTURE_SERVICE_HOSTS.some((pattern) => pattern.test(host));
}

/** The addresses of the content that are pictures, in order of appearance. */
export function imageAddresses(content: string): string[] {
  return linkAddresses(content).filter(isImageAddress);
}

/** The 11-character video id of a watch-page or short link; null for anything else. */
export function youtubeVideoId(url: string): string | null {
  const address = parsed(url);
  if (!address) return null;
  let id: string | null = null;
  if (YOUTUBE_WATCH_HOSTS.has(address.hostname) && address.pathname === '/watch') {
    id = address.searchParams.get('v');
  } else if (address.hostname === YOUTUBE_SHORT_HOST) {
    id = address.pathname.slice(1);
  }
  return id !== null && YOUTUBE_ID.test(id) ? id : null;
}

/** The privacy-enhanced player address for a video id. */
export function youtubeEmbed(videoId: string): string {
  return `${YOUTUBE_EMBED_BASE}${encodeURIComponent(videoId)}`;
}

/** The player address for a track, album or playlist link; null for anything else. */
export function spotifyEmbed(url: string): string | null {
  const address = parsed(url);
  if (!address || address.hostname !== SPOTIFY_HOST) return null;
  const match = SPOTIFY_PATH.exec(address.pathname);
  if (!match) return null;
  return `${SPOTIFY_EMBED_BASE}${match[1]}/${match[2]}`;
}
