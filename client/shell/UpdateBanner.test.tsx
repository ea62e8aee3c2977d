import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge, HostEvent } from '../core/hostBridge';
import { UpdateBanner } from './UpdateBanner';

/** A stand-in for the host: records listeners and lets the test send events and settle the install call. */
function fakeHost() {
  const listeners = new Map<string, Set<(event: HostEvent<unknown>) => void>>();
  const unlistened: string[] = [];
  let settle: { resolve: () => void; reject: (error: string) => void } | undefined;
  const invoke = vi.fn(
    () =>
      new Promise<void>((resolve, reject) => {
        settle = { resolve, reject };
      }),
  );
  const bridge = {
    invoke,
    listen: (event: string, handler: (event: HostEvent<unknown>) => void) => {
      const named = listeners.get(event) ?? new Set();
      named.add(handler);
      listeners.set(event, named);
      return Promise.resolve(() => {
        named.delete(handler);
        unlistened.push(event);
      });
    },
    version: () => Promise.resolve('0.1.37'),
  } as unknown as HostBridge;
  window.__HOST_BRIDGE__ = bridge;
  return {
    invoke,
    unlistened,
    emit: (event: string, payload: unknown) =>
      act(() => listeners.get(event)?.forEach((handler) => handler({ event, id: 1, payload }))),
    rejectInstall: async (error: string) => {
      await act(async () => {
        settle?.reject(error);
        await Promise.resolve();
      });
    },
  };
}

async function mounted() {
  const view = render(<UpdateBanner />);
  await act(() => Promise.resolve());
  return view;
}

afterEach(() => {
  delete window.__HOST_BRIDGE__;
});

describe('update banner', () => {
  it('stays away in a browser', async () => {
    const { container } = await mounted();
    expect(container).toBeEmptyDOMElement();
  });

  it('shows the ready version as a pill at the bottom right and hides on an update error', async () => {
    const host = fakeHost();
    const { container } = await mounted();
    expect(container).toBeEmptyDOMElement();

    host.emit('update-ready', '0.1.38');

    const banner = screen.getByRole('button', { name: '✨ Update bereit (v0.1.38)' });
    expect(banner).toHaveAttribute('title', 'Kestrun 0.1.38 ist bereit – klicken zum Neustart');
    expect(banner).toHaveStyle({
      position: 'fixed',
      bottom: '16px',
      right: '16px',
      zIndex: '999',
      color: 'rgb(255, 255, 255)',
      fontSize: '13px',
      fontWeight: '700',
      padding: '10px 18px',
      borderRadius: '100px',
      cursor: 'pointer',
      gap: '8px',
      userSelect: 'none',
    });
    expect(banner.style.background).toContain('linear-gradient(135deg, rgb(168, 85, 247), rgb(236, 72, 153))');
    expect(banner.style.boxShadow).toBe('0 4px 16px rgba(168,85,247,0.4)');

    host.emit('update-progress', { downloaded: 1, total: null });
    host.emit('update-ready', '0.1.39');
    expect(screen.getByRole('button')).toHaveTextContent('✨ Update bereit (v0.1.39)');

    host.emit('update-error', 'Signatur des Update-Pakets ist ungültig');
    expect(container).toBeEmptyDOMElement();
  });

  it('makes one install call for two quick clicks and restores the text when it is rejected', async () => {
    const host = fakeHost();
    await mounted();
    host.emit('update-ready', '0.1.38');
    const banner = screen.getByRole('button');
    const user = userEvent.setup();

    await user.dblClick(banner);

    expect(host.invoke).toHaveBeenCalledTimes(1);
    expect(host.invoke).toHaveBeenCalledWith('install_pending_update');
    expect(banner).toHaveTextContent('🔄 Installiere...');

    await host.rejectInstall('Kein Update bereit');

    expect(banner).toHaveTextContent('✨ Update bereit (v0.1.38)');
    await user.click(banner);
    expect(host.invoke).toHaveBeenCalledTimes(2);
  });

  it('removes both listeners when it unmounts', async () => {
    const host = fakeHost();
    const view = await mounted();

    view.unmount();

    expect(host.unlistened.sort()).toEqual(['update-error', 'update-ready']);
  });
});
