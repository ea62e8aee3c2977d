import { expect, it } from 'vitest';
import { config } from '../core/config';
import { freshIconPreview, iconPathOf, iconPreviewUrl } from './iconPreview';

it.each([
  ['a stored path goes behind the API base URL', '/uploads/i.png?t=5', `${config.apiBaseUrl}/uploads/i.png?t=5`],
  ['a full address stays as it is', 'https://cdn.example/i.png', 'https://cdn.example/i.png'],
])('%s', (_name, preview, url) => {
  expect(iconPreviewUrl(preview)).toBe(url);
});

it('adds the time as cache-buster and takes it off again', () => {
  const preview = freshIconPreview('/uploads/i.png', 1700000000000);
  expect(preview).toBe('/uploads/i.png?t=1700000000000');
  expect(iconPathOf(preview)).toBe('/uploads/i.png');
  expect(iconPathOf('/uploads/plain.png')).toBe('/uploads/plain.png');
});
