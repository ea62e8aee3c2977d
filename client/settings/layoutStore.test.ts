import { describe, expect, it } from 'vitest';
import { createLayoutStore, DEFAULT_LAYOUT, LAYOUT_KEY } from './layoutStore';

describe('layoutStore', () => {
  it.each([
    { stored: null, expected: DEFAULT_LAYOUT },
    { stored: 'kein json', expected: DEFAULT_LAYOUT },
    { stored: '[1,2]', expected: DEFAULT_LAYOUT },
    { stored: '{"accentColor":"#3b82f6"}', expected: { ...DEFAULT_LAYOUT, accentColor: '#3b82f6' } },
  ])('starts from the defaults under stored text $stored', ({ stored, expected }) => {
    if (stored !== null) localStorage.setItem(LAYOUT_KEY, stored);
    const state = createLayoutStore().getState();
    for (const [key, value] of Object.entries(expected)) expect(state[key as keyof typeof expected]).toEqual(value);
  });

  it('set changes one field and writes all twelve at once', () => {
    const store = createLayoutStore();
    store.getState().set('sidebarWidth', 300);
    expect(store.getState().sidebarWidth).toBe(300);
    expect(JSON.parse(localStorage.getItem(LAYOUT_KEY) ?? '{}')).toEqual({ ...DEFAULT_LAYOUT, sidebarWidth: 300 });
  });

  it('reset writes the twelve defaults', () => {
    localStorage.setItem(LAYOUT_KEY, '{"fontSize":"large","glowEffects":false}');
    const store = createLayoutStore();
    store.getState().reset();
    expect(store.getState().fontSize).toBe('normal');
    const written = JSON.parse(localStorage.getItem(LAYOUT_KEY) ?? '{}') as object;
    expect(written).toEqual(DEFAULT_LAYOUT);
    expect(Object.keys(written)).toHaveLength(12);
  });

  it('a storage that refuses writes keeps the change for this run', () => {
    const refusing = {
      getItem: () => null,
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
    } as unknown as Storage;
    const store = createLayoutStore(refusing);
    expect(() => store.getState().set('fontSize', 'small')).not.toThrow();
    expect(store.getState().fontSize).toBe('small');
  });
});
