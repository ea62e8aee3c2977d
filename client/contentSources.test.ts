import { expect, it } from 'vitest';
import { contentOrigins } from './contentSources';

it('names the origins of the absolute addresses a build connects to, once each', () => {
  expect(
    contentOrigins({
      VITE_API_BASE_URL: '/api',
      VITE_GATEWAY_URL: 'wss://chat.example.org/ws',
      VITE_VOICE_URL: ' wss://voice.example.org:8443 ',
      VITE_GIF_API_URL: 'https://gifs.example.net/v2/search?x=1',
      VITE_GIF_API_KEY: 'geheim',
    }),
  ).toEqual(['wss://chat.example.org', 'wss://voice.example.org:8443', 'https://gifs.example.net']);
  expect(contentOrigins({})).toEqual([]);
  expect(contentOrigins({ VITE_VOICE_URL: 'kein Link' })).toEqual([]);
});
