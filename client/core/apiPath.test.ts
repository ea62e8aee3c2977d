import { describe, expect, it } from 'vitest';
import { apiPath } from './apiPath';

describe('apiPath', () => {
  it.each([
    ['a plain id', 's-1', '/servers/s-1/channels'],
    ['a slash, which would add a segment', 'a/b', '/servers/a%2Fb/channels'],
    ['a question mark, which would start a query', 'a?x=1', '/servers/a%3Fx%3D1/channels'],
    ['a hash, which would cut the path', 'a#b', '/servers/a%23b/channels'],
    ['spaces', 'mein server', '/servers/mein%20server/channels'],
    ['umlauts, as UTF-8', 'Grüße', '/servers/Gr%C3%BC%C3%9Fe/channels'],
    ['a number', 42, '/servers/42/channels'],
  ])('encodes %s as one segment', (_name, id, path) => {
    expect(apiPath`/servers/${id}/channels`).toBe(path);
  });

  it('encodes every value of a path, in order, and leaves the fixed text alone', () => {
    expect(apiPath`/channels/${'c 1'}/messages/${'m/2'}/reactions/${':party cat:'}`).toBe(
      '/channels/c%201/messages/m%2F2/reactions/%3Aparty%20cat%3A',
    );
  });

  it('encodes a query value so that it cannot add another parameter', () => {
    expect(apiPath`/link-preview?url=${'https://example.org/a?b=1&c=2#d'}`).toBe(
      '/link-preview?url=https%3A%2F%2Fexample.org%2Fa%3Fb%3D1%26c%3D2%23d',
    );
  });

  it('a path without values is kept as written', () => {
    expect(apiPath`/servers`).toBe('/servers');
  });
});
