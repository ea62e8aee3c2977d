import { expect, it, vi } from 'vitest';
import {
  DEFAULT_VIDEO_SETTINGS,
  loadVideoSettings,
  saveVideoSettings,
  VIDEO_SETTINGS_KEY,
  withVideoDefaults,
} from './videoSettings';

it('saves the whole object under its key, and loading gives it back', () => {
  const settings = { ...DEFAULT_VIDEO_SETTINGS, camQuality: '720p', camWidth: 1280, camHeight: 720, camFps: 60 };
  saveVideoSettings(settings);

  expect(JSON.parse(localStorage.getItem(VIDEO_SETTINGS_KEY) ?? 'null')).toEqual(settings);
  expect(loadVideoSettings()).toEqual(settings);
});

it('ignores a storage that refuses the write', () => {
  const refusing = {
    setItem: () => {
      throw new DOMException('Der Speicher ist voll', 'QuotaExceededError');
    },
  };
  expect(() => saveVideoSettings(DEFAULT_VIDEO_SETTINGS, refusing)).not.toThrow();
});

it('ignores a page whose storage cannot be reached', () => {
  const blocked = vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
    throw new DOMException('Der Zugriff ist verweigert', 'SecurityError');
  });
  try {
    expect(() => saveVideoSettings(DEFAULT_VIDEO_SETTINGS)).not.toThrow();
    expect(blocked).toHaveBeenCalled();
  } finally {
    // The page-wide clean-up after each test reaches for the storage too.
    blocked.mockRestore();
  }
});

it.each([
  ['nothing stored', null, DEFAULT_VIDEO_SETTINGS],
  ['unreadable text', '{kaputt', {}],
  ['a JSON value that is no object', '[1,2]', {}],
  ['a stored object', '{"screenQuality":"4k","screenFps":60}', { screenQuality: '4k', screenFps: 60 }],
])('loading %s', (_case, text, expected) => {
  if (text !== null) localStorage.setItem(VIDEO_SETTINGS_KEY, text);
  expect(loadVideoSettings()).toEqual(expected);
});

it('fills missing, empty and mistyped fields with their defaults and keeps the rest', () => {
  const stored = { camQuality: '360p', camWidth: 640, camHeight: 0, videoDevice: 'cam-1', screenFps: '60' };
  expect(withVideoDefaults(stored as never)).toEqual({
    ...DEFAULT_VIDEO_SETTINGS,
    camQuality: '360p',
    camWidth: 640,
    videoDevice: 'cam-1',
  });
});
