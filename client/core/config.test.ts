import { describe, expect, it } from 'vitest';
import { resolveConfig } from './config';

const httpOrigin = {
  protocol: 'http:',
  hostname: '127.0.0.1',
  host: '127.0.0.1:8080',
  origin: 'http://127.0.0.1:8080',
};
const httpsOrigin = {
  protocol: 'https:',
  hostname: 'chat.example.org',
  host: 'chat.example.org',
  origin: 'https://chat.example.org',
};

describe('resolveConfig', () => {
  it.each([
    ['plain http origin', {}, httpOrigin, 'http://127.0.0.1:8080/api', 'ws://127.0.0.1:8080/ws', 'ws://127.0.0.1:7880'],
    [
      'https origin uses wss',
      {},
      httpsOrigin,
      'https://chat.example.org/api',
      'wss://chat.example.org/ws',
      'wss://chat.example.org:8443',
    ],
    [
      'explicit values win',
      {
        VITE_API_BASE_URL: 'https://api.example.org',
        VITE_GATEWAY_URL: 'wss://gw.example.org/ws',
        VITE_VOICE_URL: 'wss://voice.example.org',
      },
      httpOrigin,
      'https://api.example.org',
      'wss://gw.example.org/ws',
      'wss://voice.example.org',
    ],
    [
      'trailing slash of the API base is dropped',
      { VITE_API_BASE_URL: 'https://api.example.org/api/' },
      httpOrigin,
      'https://api.example.org/api',
      'ws://127.0.0.1:8080/ws',
      'ws://127.0.0.1:7880',
    ],
    [
      'empty values fall back to the origin',
      { VITE_API_BASE_URL: '', VITE_GATEWAY_URL: '  ', VITE_VOICE_URL: ' ' },
      httpsOrigin,
      'https://chat.example.org/api',
      'wss://chat.example.org/ws',
      'wss://chat.example.org:8443',
    ],
    [
      'the voice port replaces the page port, and an IPv6 host keeps its brackets',
      {},
      { protocol: 'http:', hostname: '[::1]', host: '[::1]:8080', origin: 'http://[::1]:8080' },
      'http://[::1]:8080/api',
      'ws://[::1]:8080/ws',
      'ws://[::1]:7880',
    ],
  ])('%s', (_name, env, origin, apiBaseUrl, gatewayUrl, voiceUrl) => {
    expect(resolveConfig(env, origin)).toEqual({ apiBaseUrl, gatewayUrl, voiceUrl, gifService: null });
  });

  it.each([
    ['no GIF settings', {}, null],
    ['a key alone', { VITE_GIF_API_KEY: 'ABC123DEF456' }, null],
    ['an address alone', { VITE_GIF_API_URL: 'https://gifs.example.org' }, null],
    ['a blank key', { VITE_GIF_API_URL: 'https://gifs.example.org', VITE_GIF_API_KEY: ' ' }, null],
    [
      'address and key, the trailing slash dropped',
      { VITE_GIF_API_URL: 'https://gifs.example.org/', VITE_GIF_API_KEY: 'ABC123DEF456' },
      { baseUrl: 'https://gifs.example.org', key: 'ABC123DEF456', attribution: 'Powered by Tenor' },
    ],
    [
      'with the attribution line hidden',
      { VITE_GIF_API_URL: 'https://gifs.example.org', VITE_GIF_API_KEY: 'ABC123DEF456', VITE_GIF_ATTRIBUTION: ' ' },
      { baseUrl: 'https://gifs.example.org', key: 'ABC123DEF456', attribution: '' },
    ],
    [
      'with an attribution line of its own',
      {
        VITE_GIF_API_URL: 'https://gifs.example.org',
        VITE_GIF_API_KEY: 'ABC123DEF456',
        VITE_GIF_ATTRIBUTION: 'Powered by Beispiel',
      },
      { baseUrl: 'https://gifs.example.org', key: 'ABC123DEF456', attribution: 'Powered by Beispiel' },
    ],
  ])('GIF search: %s', (_name, env, gifService) => {
    expect(resolveConfig(env, httpOrigin).gifService).toEqual(gifService);
  });
});
