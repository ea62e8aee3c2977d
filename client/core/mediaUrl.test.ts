import { describe, expect, it } from 'vitest';
import { config } from './config';
import { mediaUrl } from './mediaUrl';

describe('mediaUrl', () => {
  it.each<[string, string]>([
    ['/uploads/abc.png', `${config.apiBaseUrl}/uploads/abc.png`],
    ['https://bilder.example.org/a.png?x=1', 'https://bilder.example.org/a.png?x=1'],
    ['http://bilder.example.org/a.png', 'http://bilder.example.org/a.png'],
    ['HTTPS://bilder.example.org/a.png', 'HTTPS://bilder.example.org/a.png'],
    // Only web addresses stand on their own; anything else stays behind the API.
    ['//bilder.example.org/a.png', `${config.apiBaseUrl}//bilder.example.org/a.png`],
    ['javascript:alert(1)', `${config.apiBaseUrl}javascript:alert(1)`],
    ['/uploads/https://x.png', `${config.apiBaseUrl}/uploads/https://x.png`],
  ])('%s', (path, address) => {
    expect(mediaUrl(path)).toBe(address);
  });
});
