import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showDesktopNotification } from './desktopNotification';
import { createGatewayStore } from './gatewayStore';
import type { Message } from './records';
import { createSoundPlayer } from './sounds';
import { createFakeToneContext } from './testing/fakeAudio';
import { FakeWebSocket } from './testing/fakeWebSocket';
import { alice, authenticate, directMessage, message } from './testing/gatewayHarness';
import { createUnreadStore, gatewayHooksOf, windowTitle, type NotificationLevel } from './unreadStore';

/**
 * The whole road of a frame: a gateway store of its own feeds an unread store of its own, whose beep,
 * sounds and notifications go to recording stand-ins of the audio context and the notification
 * constructor.
 */
function setUp() {
  const env = { dnd: false, focused: false, permission: 'granted' as NotificationPermission };
  const audio = createFakeToneContext();
  const notifications: { title: string; options: NotificationOptions }[] = [];
  const FakeNotification = class {
    static get permission() {
      return env.permission;
    }
    onclick: (() => void) | null = null;
    constructor(title: string, options: NotificationOptions) {
      notifications.push({ title, options });
    }
    close() {}
  } as unknown as typeof Notification;

  const player = createSoundPlayer({
    createContext: () => audio.context,
    isDoNotDisturb: () => env.dnd,
    schedule: (run) => run(),
  });
  const unread = createUnreadStore({
    isDoNotDisturb: () => env.dnd,
    playMentionBeep: player.playMentionBeep,
    showDesktopNotification: (title, body) =>
      showDesktopNotification(title, body, undefined, {
        Notification: FakeNotification,
        hasFocus: () => env.focused,
        focusWindow: () => undefined,
        schedule: () => undefined,
      }),
  });
  const hooks = gatewayHooksOf(unread, player);
  const gateway = createGatewayStore({
    gatewayUrl: 'ws://gateway.test/ws',
    session: { getState: () => ({ user: alice }) },
    unread: () => hooks,
  });
  const socket = authenticate(() => gateway.getState());
  gateway.getState().joinChannel('c-open');
  unread.getState().setServerChannelIds(
    new Map([
      ['s-1', ['c-1', 'c-open']],
      ['s-2', ['c-2']],
    ]),
  );

  return {
    env,
    gateway,
    unread,
    player,
    socket,
    notifications,
    /** What the audio context played: "beep" for the mention beep, else the tone frequencies. */
    sounds: () => audio.tones.map((tone) => (tone.frequencyTo === null ? String(tone.frequency) : 'beep')),
    state: () => unread.getState(),
  };
}

type Frame = 'new_message' | 'mention';

interface Case {
  name: string;
  frame: Frame;
  level?: NotificationLevel;
  mutedServer?: string;
  dnd?: boolean;
  mention: boolean;
  focused?: boolean;
  counter: number;
  mentionEntries: number;
  beep: boolean;
  notification: boolean;
  /** The 1000 Hz "notification" sound of the gateway. */
  sound: boolean;
}

const cases: Case[] = [
  {
    name: 'plain message',
    frame: 'new_message',
    mention: false,
    counter: 1,
    mentionEntries: 0,
    beep: true,
    notification: false,
    sound: true,
  },
  {
    name: 'message mentioning me',
    frame: 'new_message',
    mention: true,
    counter: 1,
    mentionEntries: 1,
    beep: true,
    notification: true,
    sound: true,
  },
  {
    name: 'mention while focused',
    frame: 'new_message',
    mention: true,
    focused: true,
    counter: 1,
    mentionEntries: 1,
    beep: true,
    notification: false,
    sound: true,
  },
  {
    name: 'level mentions, no mention',
    frame: 'new_message',
    level: 'mentions',
    mention: false,
    counter: 0,
    mentionEntries: 0,
    beep: false,
    notification: false,
    sound: false,
  },
  {
    name: 'level mentions, mention',
    frame: 'new_message',
    level: 'mentions',
    mention: true,
    counter: 1,
    mentionEntries: 1,
    beep: true,
    notification: true,
    sound: true,
  },
  {
    name: 'level none, mention',
    frame: 'new_message',
    level: 'none',
    mention: true,
    counter: 0,
    mentionEntries: 0,
    beep: false,
    notification: false,
    sound: false,
  },
  {
    name: 'muted server, mention',
    frame: 'new_message',
    mutedServer: 's-1',
    mention: true,
    counter: 0,
    mentionEntries: 0,
    beep: false,
    notification: false,
    sound: false,
  },
  {
    name: 'another server muted',
    frame: 'new_message',
    mutedServer: 's-2',
    mention: false,
    counter: 1,
    mentionEntries: 0,
    beep: true,
    notification: false,
    sound: true,
  },
  {
    name: 'do-not-disturb, mention',
    frame: 'new_message',
    dnd: true,
    mention: true,
    counter: 1,
    mentionEntries: 1,
    beep: false,
    notification: false,
    sound: false,
  },
  {
    name: 'mention frame at level mentions',
    frame: 'mention',
    level: 'mentions',
    mention: false,
    counter: 1,
    mentionEntries: 1,
    beep: true,
    notification: true,
    sound: false,
  },
  {
    name: 'mention frame, level none',
    frame: 'mention',
    level: 'none',
    mention: false,
    counter: 0,
    mentionEntries: 0,
    beep: false,
    notification: false,
    sound: false,
  },
  {
    name: 'mention frame, muted server',
    frame: 'mention',
    mutedServer: 's-1',
    mention: false,
    counter: 0,
    mentionEntries: 0,
    beep: false,
    notification: false,
    sound: false,
  },
  {
    name: 'mention frame in do-not-disturb',
    frame: 'mention',
    dnd: true,
    mention: false,
    counter: 1,
    mentionEntries: 1,
    beep: false,
    notification: false,
    sound: false,
  },
];

beforeEach(() => {
  vi.useFakeTimers();
  FakeWebSocket.install();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('a channel message outside the followed channel', () => {
  it.each(cases)('$name', (row) => {
    const t = setUp();
    if (row.level) t.state().setChannelLevels(new Map([['c-1', row.level]]));
    if (row.mutedServer) t.state().setMutedServers([row.mutedServer]);
    t.env.dnd = row.dnd ?? false;
    t.env.focused = row.focused ?? false;
    const msg = message('m-1', 'c-1', { content: row.mention ? 'hallo @alice!' : 'hallo alle' });

    t.socket.receive(
      row.frame === 'mention'
        ? { type: 'mention', channelId: 'c-1', message: msg }
        : { type: 'new_message', message: msg },
    );

    expect(t.state().unreadChannels.get('c-1') ?? 0).toBe(row.counter);
    expect(t.state().mentions).toHaveLength(row.mentionEntries);
    expect(t.sounds().includes('beep')).toBe(row.beep);
    expect(t.sounds().includes('1000')).toBe(row.sound);
    expect(t.notifications).toEqual(
      row.notification
        ? [
            {
              title: '@alice erwähnt',
              options: { body: msg.content, icon: '/favicon.ico', badge: '/favicon.ico', tag: 'kestrun-mention' },
            },
          ]
        : [],
    );
  });

  it('the mention test is exact and case-sensitive', () => {
    const t = setUp();
    t.state().setChannelLevels(new Map([['c-1', 'mentions']]));
    for (const content of ['@Alice', 'alice', '@ alice']) {
      t.socket.receive({ type: 'new_message', message: message(content, 'c-1', { content }) });
    }
    expect(t.state().unreadChannels.size).toBe(0);
    t.socket.receive({ type: 'new_message', message: message('hit', 'c-1', { content: 'x@alicex' }) });
    expect(t.state().unreadChannels.get('c-1')).toBe(1);
  });

  it('a message in the followed channel never counts', () => {
    const t = setUp();
    t.socket.receive({ type: 'new_message', message: message('m-1', 'c-open', { content: '@alice' }) });
    expect(t.state().unreadChannels.size).toBe(0);
    expect(t.state().mentions).toEqual([]);
    expect(t.notifications).toEqual([]);
  });

  it('with the sound gate off the beep still plays but the sound does not', () => {
    const t = setUp();
    t.player.setSoundGate(false);
    t.socket.receive({ type: 'new_message', message: message('m-1', 'c-1') });
    expect(t.sounds()).toEqual(['beep']);
  });

  it('a message without content raises the notification with an empty body', () => {
    const t = setUp();
    const msg = { ...message('m-1', 'c-1'), content: undefined } as unknown as Message;
    t.state().addMention('c-1', msg, 'alice');
    expect(t.notifications[0]?.options.body).toBe('');
  });
});

describe('direct messages', () => {
  it('count, beep and notify; mutes do not apply', () => {
    const t = setUp();
    t.state().setMutedServers(['s-1', 's-2']);
    t.socket.receive({ type: 'new_dm', message: directMessage('d-1', 'u-bob', alice.id, { content: 'Hi' }) });
    expect(t.state().unreadDms.get('u-bob')).toBe(1);
    expect(t.sounds()).toEqual(['beep', '660', '880', '1100']);
    expect(t.notifications.map(({ title, options }) => [title, options.body])).toEqual([['DM von bob', 'Hi']]);
  });

  it('without name and content the notification says "Jemand" and "Neue Nachricht"', () => {
    const t = setUp();
    t.socket.receive({
      type: 'new_dm',
      message: directMessage('d-1', 'u-bob', alice.id, { content: '', username: '' }),
    });
    expect(t.notifications.map(({ title, options }) => [title, options.body])).toEqual([
      ['DM von Jemand', 'Neue Nachricht'],
    ]);
  });

  it('in do-not-disturb the counter grows in silence', () => {
    const t = setUp();
    t.env.dnd = true;
    t.socket.receive({ type: 'new_dm', message: directMessage('d-1', 'u-bob', alice.id) });
    expect(t.state().unreadDms.get('u-bob')).toBe(1);
    expect(t.sounds()).toEqual([]);
    expect(t.notifications).toEqual([]);
  });
});

describe('clearing', () => {
  it('opening a channel removes its counter and its mentions only', () => {
    const t = setUp();
    t.state().addUnreadChannel('c-1', message('a', 'c-1', { content: '@alice' }), 'alice');
    t.state().addUnreadChannel('c-1', message('b', 'c-1'), 'alice');
    t.state().addMention('c-2', message('c', 'c-2'), 'alice');

    t.state().clearUnreadChannel('c-1');

    expect([...t.state().unreadChannels]).toEqual([['c-2', 1]]);
    expect(t.state().mentions.map((entry) => entry.msg.id)).toEqual(['c']);
  });

  it('joining the channel on the gateway clears it', () => {
    const t = setUp();
    t.socket.receive({ type: 'mention', channelId: 'c-1', message: message('a', 'c-1') });
    t.socket.receive({ type: 'new_message', message: message('b', 'c-1') });
    expect(t.state().unreadChannels.get('c-1')).toBe(2);
    t.gateway.getState().joinChannel('c-1');
    expect(t.state().unreadChannels.size).toBe(0);
    expect(t.state().mentions).toEqual([]);
  });

  it('a deleted channel leaves no counter, mention, level or listing behind', () => {
    const t = setUp();
    t.state().setServerChannelIds(new Map([['s-1', ['c-1', 'c-2']]]));
    t.state().setChannelLevel('c-1', 'none');
    t.state().addUnreadChannel('c-1', message('a', 'c-1', { content: '@alice' }), 'alice');
    t.state().addUnreadChannel('c-2', message('b', 'c-2'), 'alice');

    t.state().forgetChannel('s-1', 'c-1');

    expect([...t.state().unreadChannels]).toEqual([['c-2', 1]]);
    expect(t.state().mentions).toEqual([]);
    expect(t.state().channelLevels.has('c-1')).toBe(false);
    expect(t.state().serverChannelIds.get('s-1')).toEqual(['c-2']);
  });

  it('reset empties every field', () => {
    const t = setUp();
    t.state().addUnreadDm('u-bob', { ...directMessage('d', 'u-bob', alice.id), attachments: null });
    t.state().setChannelLevels(new Map([['c-1', 'none']]));
    t.state().reset();
    expect(t.state()).toMatchObject({ mutedServers: [], mentions: [] });
    expect(t.state().unreadDms.size + t.state().channelLevels.size + t.state().serverChannelIds.size).toBe(0);
  });
});

describe('levels and muted servers', () => {
  it('a channel level replaces the old one, and "all" removes the entry', () => {
    const t = setUp();
    t.state().setChannelLevel('c-1', 'mentions');
    t.state().setChannelLevel('c-2', 'none');
    t.state().setChannelLevel('c-1', 'none');
    expect([...t.state().channelLevels]).toEqual([
      ['c-1', 'none'],
      ['c-2', 'none'],
    ]);
    t.state().setChannelLevel('c-1', 'all');
    expect([...t.state().channelLevels]).toEqual([['c-2', 'none']]);
  });

  it('a server is muted once and unmuted without touching the others', () => {
    const t = setUp();
    t.state().setServerMuted('s-1', true);
    t.state().setServerMuted('s-2', true);
    t.state().setServerMuted('s-1', true);
    expect(t.state().mutedServers).toEqual(['s-1', 's-2']);
    t.state().setServerMuted('s-1', false);
    expect(t.state().mutedServers).toEqual(['s-2']);
  });
});

describe('window title', () => {
  it.each([
    { channels: [], dms: [], title: 'KESTRUN' },
    {
      channels: [
        ['c-1', 7],
        ['c-2', 5],
      ],
      dms: [['u-1', 3]],
      title: '(15) KESTRUN',
    },
    { channels: [], dms: [['u-1', 1]], title: '(1) KESTRUN' },
  ] as { channels: [string, number][]; dms: [string, number][]; title: string }[])(
    '$title',
    ({ channels, dms, title }) => {
      expect(windowTitle({ unreadChannels: new Map(channels), unreadDms: new Map(dms) })).toBe(title);
    },
  );
});
