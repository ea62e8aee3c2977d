import { describe, expect, it } from 'vitest';
import { resolveConfig } from './config';

const httpOrigin = { protocol: 'http:', host: '127.0.0.1:8080', origin: 'http://127.0.0.1:8080' };
const httpsOrigin = {
  protocol: 'https:',
  host: 'chat.example.org',
  origin: 'https://chat.example.org',
};

describe('resolveConfig', () => {
  it.each([
    ['plain http origin', {}, httpOrigin, 'http://127.0.0.1:8080/api', 'ws://127.0.0.1:8080/ws'],
    ['https origin uses wss', {}, httpsOrigin, 'https://chat.example.org/api', 'wss://chat.example.org/ws'],
    [
      'explicit values win',
      { VITE_API_BASE_URL: 'https://api.example.org', VITE_GATEWAY_URL: 'wss://gw.example.org/ws' },
      httpOrigin,
      'https://api.example.org',
      'wss://gw.example.org/ws',
    ],
    [
      'trailing slash of the API base is dropped',
      { VITE_API_BASE_URL: 'https://api.example.org/api/' },
      httpOrigin,
      'https://api.example.org/api',
      'ws://127.0.0.1:8080/ws',
    ],
    [
      'empty values fall back to the origin',
      { VITE_API_BASE_URL: '', VITE_GATEWAY_URL: '  ' },
      httpsOrigin,
      'https://chat.example.org/api',
      'wss://chat.example.org/ws',
    ],
  ])('%s', (_name, env, origin, apiBaseUrl, gatewayUrl) => {
    expect(resolveConfig(env, origin)).toEqual({ apiBaseUrl, gatewayUrl });
  });
});
