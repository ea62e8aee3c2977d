import { expect, type APIRequestContext, type Browser, type BrowserContext, type Page } from '@playwright/test';
import WebSocket from 'ws';
import { registerThroughApi, SERVER_ORIGIN } from './server';

export type SignedUp = Awaited<ReturnType<typeof registerThroughApi>>;

export interface ServerRecord {
  id: string;
  name: string;
  invite_code: string;
}

export interface ChannelRecord {
  id: string;
  name: string;
  type: string;
  position: number;
  category_id: string | null;
}

async function api<T>(
  request: APIRequestContext,
  token: string,
  method: 'GET' | 'POST' | 'DELETE',
  path: string,
  data?: unknown,
): Promise<T> {
  const answer = await request.fetch(`${SERVER_ORIGIN}/api${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}` },
    ...(data === undefined ? {} : { data }),
  });
  expect(answer.ok(), `${method} ${path} failed: ${await answer.text()}`).toBe(true);
  const text = await answer.text();
  return (text ? JSON.parse(text) : null) as T;
}

export const createServer = (request: APIRequestContext, owner: SignedUp, name: string) =>
  api<ServerRecord>(request, owner.token, 'POST', '/servers', { name });

export const createChannel = (request: APIRequestContext, owner: SignedUp, serverId: string, name: string) =>
  api<ChannelRecord>(request, owner.token, 'POST', `/servers/${serverId}/channels`, {
    name,
    type: 'text',
    category_id: null,
    is_announcement: false,
    media_only: false,
  });

export const createCategory = (request: APIRequestContext, owner: SignedUp, serverId: string, name: string) =>
  api<{ id: string; name: string; position: number }>(request, owner.token, 'POST', `/servers/${serverId}/categories`, {
    name,
  });

export const joinServer = (request: APIRequestContext, user: SignedUp, inviteCode: string) =>
  api<ServerRecord>(request, user.token, 'POST', `/servers/join/${inviteCode}`);

export async function channelsOf(request: APIRequestContext, user: SignedUp, serverId: string) {
  return (await api<{ channels: ChannelRecord[] }>(request, user.token, 'GET', `/servers/${serverId}/channels`))
    .channels;
}

export interface AppWindow {
  context: BrowserContext;
  page: Page;
  /** The system notifications the page raised, as title and body. */
  notifications: () => Promise<{ title: string; body: string }[]>;
}

/**
 * A browser context of its own, signed in as `user`, showing "/app". The page counts as not focused (a
 * background window), and its notification constructor records what it is asked to show.
 */
export async function openAppAs(browser: Browser, user: SignedUp): Promise<AppWindow> {
  const context = await browser.newContext({ permissions: ['notifications'] });
  await context.addInitScript(
    ({ token, record }) => {
      localStorage.setItem('kestrun_token', token);
      localStorage.setItem('kestrun_user', record);
      document.hasFocus = () => false;
      const shown: { title: string; body: string }[] = [];
      (window as unknown as { __shownNotifications: typeof shown }).__shownNotifications = shown;
      const Original = window.Notification;
      class Recording {
        static get permission() {
          return Original.permission;
        }
        static requestPermission() {
          return Original.requestPermission();
        }
        onclick: (() => void) | null = null;
        constructor(title: string, options?: NotificationOptions) {
          shown.push({ title, body: options?.body ?? '' });
        }
        close() {}
      }
      Object.defineProperty(window, 'Notification', { value: Recording, configurable: true, writable: true });
    },
    { token: user.token, record: JSON.stringify(user.user) },
  );
  const page = await context.newPage();
  await page.goto('/app');
  await expect(page.getByText('Wähle einen Kanal oder starte eine Unterhaltung')).toBeVisible();
  return {
    context,
    page,
    notifications: () =>
      page.evaluate(
        () => (window as unknown as { __shownNotifications: { title: string; body: string }[] }).__shownNotifications,
      ),
  };
}

/** Another client of `user` on the gateway, as a second device would be, which writes messages. */
export async function gatewayWriter(token: string) {
  const socket = new WebSocket(`${SERVER_ORIGIN.replace('http', 'ws')}/ws`);
  const frames: { type: string; [field: string]: unknown }[] = [];
  socket.on('message', (data: WebSocket.RawData) => {
    // eslint-disable-next-line @typescript-eslint/no-base-to-string
    frames.push(JSON.parse(data.toString()) as { type: string });
  });
  await new Promise<void>((resolve, reject) => {
    socket.once('open', () => resolve());
    socket.once('error', reject);
  });
  const waitFor = (type: string, matches: (frame: Record<string, unknown>) => boolean = () => true) =>
    expect.poll(() => frames.some((frame) => frame.type === type && matches(frame)), { timeout: 5000 }).toBe(true);

  socket.send(JSON.stringify({ type: 'auth', token }));
  await waitFor('auth_success');

  return {
    /** Follows the channel and writes `content` into it; resolves once the backend has echoed it. */
    async say(channelId: string, content: string) {
      socket.send(JSON.stringify({ type: 'join_channel', channelId }));
      await waitFor('message_history');
      frames.length = 0;
      socket.send(JSON.stringify({ type: 'send_message', content, replyTo: null, attachment: null }));
      await waitFor('new_message', (frame) => (frame.message as { content?: string } | undefined)?.content === content);
    },
    /** Writes the messages one after another without waiting; resolves once the last has come back. */
    async sayMany(channelId: string, contents: string[]) {
      socket.send(JSON.stringify({ type: 'join_channel', channelId }));
      await waitFor('message_history');
      frames.length = 0;
      for (const content of contents)
        socket.send(JSON.stringify({ type: 'send_message', content, replyTo: null, attachment: null }));
      const last = contents.at(-1);
      await waitFor('new_message', (frame) => (frame.message as { content?: string } | undefined)?.content === last);
    },
    /** Answers a forum post; resolves once the backend has echoed the reply. */
    async reply(postId: string, content: string) {
      frames.length = 0;
      socket.send(JSON.stringify({ type: 'send_message', content, threadId: postId }));
      await waitFor('new_thread_message', (frame) => frame.threadId === postId);
    },
    close: () => socket.close(),
  };
}

/** An owner's server with two channels of our own, which `member` has joined. */
export async function sharedServer(request: APIRequestContext, label: string) {
  const owner = await registerThroughApi(request);
  const member = await registerThroughApi(request);
  const server = await createServer(request, owner, `${label} ${owner.username}`);
  const news = await createChannel(request, owner, server.id, 'neuigkeiten');
  const talk = await createChannel(request, owner, server.id, 'plaudern');
  await joinServer(request, member, server.invite_code);
  return { owner, member, server, news, talk };
}
