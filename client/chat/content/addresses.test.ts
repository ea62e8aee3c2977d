import { describe, expect, it } from 'vitest';
import { httpAddress, imageAddresses, isImageAddress, spotifyEmbed, youtubeVideoId } from './addresses';

describe('picture addresses', () => {
  it.each<[string, boolean]>([
    ['https://x.example/a.jpg', true],
    ['https://x.example/a.JPEG', true],
    ['http://x.example/a.png?w=200&h=100', true],
    ['https://x.example/a.webp', true],
    ['https://x.example/a.gif', true],
    ['https://media.tenor.com/abc/tanz', true],
    ['https://media2.giphy.com/media/abc/giphy', true],
    ['https://i.giphy.com/abc', true],
    ['https://x.example/a.png.html', false],
    ['https://x.example/png', false],
    ['https://tenor.com/view/tanz-123', false],
    ['https://media.tenor.com.evil.example/a', false],
  ])('%s is a picture: %s', (url, expected) => {
    expect(isImageAddress(url)).toBe(expected);
  });

  it('are found in order up to the next white space', () => {
    expect(imageAddresses('a https://x.example/1.png, b https://x.example/seite https://x.example/2.gif')).toEqual([
      'https://x.example/2.gif',
    ]);
    expect(imageAddresses('https://x.example/1.png\nhttps://x.example/2.jpg')).toEqual([
      'https://x.example/1.png',
      'https://x.example/2.jpg',
    ]);
  });
});

describe('player links', () => {
  it.each<[string, string | null]>([
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://youtube.com/watch?feature=share&v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://m.youtube.com/watch?v=a_b-c_d-e_f', 'a_b-c_d-e_f'],
    ['https://youtu.be/dQw4w9WgXcQ?t=3', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/watch?v=kurz', null],
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ%22%3E', null],
    ['https://www.youtube.com/channel/dQw4w9WgXcQ', null],
    ['https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ', null],
    ['https://youtu.be/dQw4w9WgXcQ/mehr', null],
  ])('%s has video id %s', (url, id) => {
    expect(youtubeVideoId(url)).toBe(id);
  });

  it.each<[string, string | null]>([
    [
      'https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC',
      'https://open.spotify.com/embed/track/4uLU6hMCjMI75M1A2tKUQC',
    ],
    [
      'https://open.spotify.com/album/1DFixLWuPkv3KT3TnV35m3?si=x',
      'https://open.spotify.com/embed/album/1DFixLWuPkv3KT3TnV35m3',
    ],
    ['https://open.spotify.com/intl-de/playlist/37i9dQZF1DX', 'https://open.spotify.com/embed/playlist/37i9dQZF1DX'],
    ['https://open.spotify.com/artist/0OdUWJ0sBjDrqHygGUXeCF', null],
    ['https://open.spotify.com/track/abc%2F..%2Fx', null],
    ['https://spotify.evil.example/track/4uLU6hMCjMI75M1A2tKUQC', null],
  ])('%s embeds as %s', (url, embed) => {
    expect(spotifyEmbed(url)).toBe(embed);
  });
});

describe('http(s) addresses', () => {
  it.each<[string, string | null]>([
    ['https://x.example/a b', 'https://x.example/a%20b'],
    ['http://x.example/', 'http://x.example/'],
    ['javascript:alert(1)', null],
    ['data:image/png;base64,AAAA', null],
    ['JaVaScRiPt:alert(1)', null],
    ['/uploads/a.png', `${window.location.origin}/uploads/a.png`],
  ])('%s → %s', (url, expected) => {
    expect(httpAddress(url)).toBe(expected);
  });
});
