// System notifications for mentions and direct messages. Inside the desktop host the constructor is the
// host's, whose objects are not live handles, so clicking and closing simply do nothing there.

export const NOTIFICATION_TAG = 'kestrun-mention';
export const NOTIFICATION_ICON = '/favicon.ico';
export const NOTIFICATION_LIFETIME_MS = 5000;

export interface NotificationDeps {
  /** The page's notification constructor, absent when the page has none. */
  Notification: typeof Notification | undefined;
  hasFocus: () => boolean;
  focusWindow: () => void;
  schedule: (run: () => void, delayMs: number) => void;
}

function pageDeps(): NotificationDeps {
  return {
    Notification: typeof Notification === 'undefined' ? undefined : Notification,
    hasFocus: () => document.hasFocus(),
    focusWindow: () => window.focus(),
    schedule: (run, delayMs) => void setTimeout(run, delayMs),
  };
}

/**
 * Raises a system notification when the page may notify and does not have the focus; otherwise, or when
 * the system refuses, nothing happens.
 */
export function showDesktopNotification(
  title: string,
  body: string,
  icon: string = NOTIFICATION_ICON,
  deps: NotificationDeps = pageDeps(),
): void {
  const Constructor = deps.Notification;
  if (!Constructor || Constructor.permission !== 'granted' || deps.hasFocus()) return;
  let notification: Notification;
  try {
    notification = new Constructor(title, { body, icon, badge: NOTIFICATION_ICON, tag: NOTIFICATION_TAG });
  } catch {
    return;
  }
  const close = () => {
    try {
      notification.close();
    } catch {
      // A handle the system no longer knows.
    }
  };
  notification.onclick = () => {
    deps.focusWindow();
    close();
  };
  deps.schedule(close, NOTIFICATION_LIFETIME_MS);
}

/** Asks for the permission once, when it is still undecided. */
export function requestNotificationPermissionOnce(Constructor = pageDeps().Notification): void {
  if (!Constructor || Constructor.permission !== 'default') return;
  try {
    void Promise.resolve(Constructor.requestPermission()).catch(() => undefined);
  } catch {
    // Refused outright: notifications stay off.
  }
}
