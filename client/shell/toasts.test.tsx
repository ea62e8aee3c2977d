import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createShellStore } from './shellStore';
import { showToast, ToastHost } from './toasts';

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
});
afterEach(() => vi.useRealTimers());

describe('toasts', () => {
  it('calls without a host are dropped', () => {
    showToast('verloren');
    render(<ToastHost />);
    expect(screen.queryByText(/verloren/)).toBeNull();
  });

  it('stack with their icons and go after their duration, 3000 ms by default', () => {
    render(<ToastHost />);
    act(() => {
      showToast('Gespeichert', 'success');
      showToast('Kaputt', 'error', 5000);
      showToast('Hinweis');
    });
    expect(screen.getAllByRole('status').map((toast) => toast.textContent)).toEqual([
      '✅ Gespeichert',
      '❌ Kaputt',
      'ℹ️ Hinweis',
    ]);
    act(() => {
      vi.advanceTimersByTime(3000);
    });
    expect(screen.getAllByRole('status').map((toast) => toast.textContent)).toEqual(['❌ Kaputt']);
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(screen.queryAllByRole('status')).toEqual([]);
  });

  it('a click removes a toast at once', async () => {
    render(<ToastHost />);
    act(() => showToast('Weg damit'));
    await userEvent.click(screen.getByRole('status'));
    expect(screen.queryByRole('status')).toBeNull();
  });
});

describe('toasts of window events', () => {
  it.each([
    [
      'timeout_active',
      { until: new Date(Date.now() + 90_000).toISOString() },
      '❌ Du bist zeitweise stummgeschaltet (Timeout), noch 2 Min..',
    ],
    ['timeout_active', {}, '❌ Du bist zeitweise stummgeschaltet (Timeout).'],
    ['automod_blocked', { reason: 'Verbotenes Wort' }, '❌ Verbotenes Wort'],
    ['automod_blocked', {}, '❌ Nachricht wurde von AutoMod blockiert'],
    ['voice_join_error', {}, '❌ Voice-Channel ist voll'],
    ['dm_error', { error: 'Diese Person nimmt keine DMs an' }, '❌ Diese Person nimmt keine DMs an'],
    [
      'message_error',
      { channelId: 'c-1', error: 'In diesem Kanal müssen Nachrichten ein Bild, ein Video oder ein GIF enthalten.' },
      '❌ In diesem Kanal müssen Nachrichten ein Bild, ein Video oder ein GIF enthalten.',
    ],
  ] as const)('%s %o', (name, detail, text) => {
    render(<ToastHost />);
    const store = createShellStore();
    act(() => store.getState().onGatewayEvent(name, { type: name, ...detail }));
    expect(screen.getByRole('status').textContent).toBe(text);
  });
});
