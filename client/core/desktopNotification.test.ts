import { describe, expect, it, vi } from 'vitest';
import {
  requestNotificationPermissionOnce,
  showDesktopNotification,
  type NotificationDeps,
} from './desktopNotification';

function fakeNotifications(permission: NotificationPermission, failing = false) {
  const shown: { title: string; options: NotificationOptions; close: ReturnType<typeof vi.fn>; click: () => void }[] =
    [];
  const Constructor = class {
    static permission = permission;
    static requestPermission = vi.fn(() => Promise.resolve('granted'));
    onclick: (() => void) | null = null;
    close = vi.fn();
    constructor(title: string, options: NotificationOptions) {
      if (failing) throw new TypeError('refused');
      shown.push({ title, options, close: this.close, click: () => this.onclick?.() });
    }
  };
  return { Constructor, shown };
}

function deps(Constructor: unknown, focused = false) {
  const timers: { run: () => void; delayMs: number }[] = [];
  const value: NotificationDeps = {
    Notification: Constructor as typeof Notification,
    hasFocus: () => focused,
    focusWindow: vi.fn(),
    schedule: (run, delayMs) => void timers.push({ run, delayMs }),
  };
  return { value, timers };
}

describe('showDesktopNotification', () => {
  it('raises a tagged notification that a click or 5000 ms close', () => {
    const { Constructor, shown } = fakeNotifications('granted');
    const { value, timers } = deps(Constructor);

    showDesktopNotification('@alice erwähnt', 'hallo', undefined, value);

    expect(shown.map(({ title, options }) => ({ title, options }))).toEqual([
      {
        title: '@alice erwähnt',
        options: { body: 'hallo', icon: '/favicon.ico', badge: '/favicon.ico', tag: 'kestrun-mention' },
      },
    ]);
    expect(timers.map((timer) => timer.delayMs)).toEqual([5000]);
    shown[0]!.click();
    expect(value.focusWindow).toHaveBeenCalledOnce();
    expect(shown[0]!.close).toHaveBeenCalledOnce();
    timers[0]!.run();
    expect(shown[0]!.close).toHaveBeenCalledTimes(2);
  });

  it.each([
    { permission: 'default' as const, focused: false },
    { permission: 'denied' as const, focused: false },
    { permission: 'granted' as const, focused: true },
  ])('nothing with permission $permission and focus $focused', ({ permission, focused }) => {
    const { Constructor, shown } = fakeNotifications(permission);
    showDesktopNotification('t', 'b', 'icon.png', deps(Constructor, focused).value);
    expect(shown).toEqual([]);
  });

  it('a refusing system or a page without notifications fails silently', () => {
    const { Constructor } = fakeNotifications('granted', true);
    expect(() => showDesktopNotification('t', 'b', undefined, deps(Constructor).value)).not.toThrow();
    expect(() => showDesktopNotification('t', 'b', undefined, deps(undefined).value)).not.toThrow();
  });
});

describe('requestNotificationPermissionOnce', () => {
  it.each([
    { permission: 'default' as const, asked: 1 },
    { permission: 'granted' as const, asked: 0 },
    { permission: 'denied' as const, asked: 0 },
  ])('asks only while undecided ($permission)', ({ permission, asked }) => {
    const { Constructor } = fakeNotifications(permission);
    requestNotificationPermissionOnce(Constructor as unknown as typeof Notification);
    expect(Constructor.requestPermission).toHaveBeenCalledTimes(asked);
  });
});
