import { afterEach, describe, expect, it, vi } from 'vitest';
import { recordRequests, type FakeAnswer } from '../../core/testing/fakeBackend';
import type { Id, UploadedAttachment } from '../../core/records';
import type { ConfirmOptions } from '../../shell/dialogs';
import { composerRequests, type ComposerRequests } from '../chatRequests';
import type { OpenChannel, PendingAttachment, ReplyTarget } from './composerTypes';
import { NOT_CONNECTED_TEXT, runSendSteps, type OutgoingMessageFrame, type SendStepDeps } from './sendSteps';

const STORED: UploadedAttachment = { url: '/uploads/a1.png', filename: 'katze.png', mimetype: 'image/png', size: 2048 };
const SHRUG = '¯\\_(ツ)_/¯';

const image = (isSpoiler: boolean): PendingAttachment => ({
  file: new File(['x'.repeat(2048)], 'katze.png', { type: 'image/png' }),
  isSpoiler,
});

interface Given {
  text: string;
  pending: PendingAttachment | null;
  reply: ReplyTarget | null;
  slowmode: number;
  isOwner: boolean;
  conversation: 'channel' | 'dm';
  serverId: Id | null;
  channel: OpenChannel | null;
  /** The answer of the fake backend to every request. */
  answer: FakeAnswer;
  /** The answer of the confirm dialog. */
  confirmed: boolean;
  upload: ComposerRequests['upload'];
  /** Whether the live connection is up when Enter is pressed. */
  connected: boolean;
  /** The connection goes while the file uploads. */
  dropsDuringUpload: boolean;
}

let restore: (() => void) | null = null;
afterEach(() => {
  restore?.();
  restore = null;
});

/** Send steps over a plain state object, the real request functions and a fake backend. */
function setUp(overrides: Partial<Given> = {}) {
  const given: Given = {
    text: '',
    pending: null,
    reply: null,
    slowmode: 0,
    isOwner: false,
    conversation: 'channel',
    serverId: 's-1',
    channel: { id: 'c-1', server_id: 's-1' },
    answer: { status: 200 },
    confirmed: true,
    upload: composerRequests.upload,
    connected: true,
    dropsDuringUpload: false,
    ...overrides,
  };
  const recorded = recordRequests((request) =>
    request.url === '/upload/attachment' && given.answer !== 'network' && given.answer.status === 200
      ? { status: 200, data: STORED }
      : given.answer,
  );
  restore = recorded.restore;

  const state = {
    text: given.text,
    pending: given.pending,
    reply: given.reply,
    uploading: false,
    connected: given.connected,
  };
  const frames: OutgoingMessageFrame[] = [];
  const toasts: [string, string][] = [];
  const confirms: [string, ConfirmOptions][] = [];
  const slowmodes: [Id, number][] = [];
  const progress: (number | null)[] = [];
  const afterSend = vi.fn();

  const deps: SendStepDeps = {
    getText: () => state.text,
    setText: (text) => void (state.text = text),
    getPendingAttachment: () => state.pending,
    setPendingAttachment: (pending) => void (state.pending = pending),
    getReplyTarget: () => state.reply,
    clearReplyTarget: () => void (state.reply = null),
    getSlowmodeRemaining: () => given.slowmode,
    isUploading: () => state.uploading,
    setUploading: (uploading) => void (state.uploading = uploading),
    setUploadProgress: (percent) => void progress.push(percent),
    isOwner: given.isOwner,
    conversation: given.conversation,
    serverId: given.serverId,
    channel: given.channel,
    members: [
      { id: 'u-bob', username: 'Bob' },
      { id: 'u-eve', username: 'eve' },
    ],
    isConnected: () => state.connected,
    sendFrame: (frame) => {
      if (!state.connected) return false;
      frames.push(frame);
      return true;
    },
    requests: {
      ...composerRequests,
      upload: async (file, onProgress) => {
        const uploaded = await given.upload(file, onProgress);
        if (given.dropsDuringUpload) state.connected = false;
        return uploaded;
      },
    },
    toast: (message, type) => void toasts.push([message, type]),
    confirm: (message, options) => {
      confirms.push([message, options]);
      return Promise.resolve(given.confirmed);
    },
    onChannelSlowmode: (channelId, seconds) => void slowmodes.push([channelId, seconds]),
    afterSend,
  };
  const requests = () =>
    recorded.requests.map((request) =>
      request.json === undefined ? [request.method, request.url] : [request.method, request.url, request.json],
    );
  return { deps, state, frames, toasts, confirms, slowmodes, progress, afterSend, requests };
}

const message = (content: string, fields: Partial<OutgoingMessageFrame> = {}): OutgoingMessageFrame => ({
  type: 'send_message',
  content,
  replyTo: null,
  attachment: null,
  ...fields,
});

const kickDialog = { title: 'Mitglied kicken', danger: true, confirmLabel: 'Kicken' };
const banDialog = { title: 'Mitglied bannen', danger: true, confirmLabel: 'Bannen' };
const failure = (error: string): FakeAnswer => ({ status: 400, data: { error } });

interface Row {
  name: string;
  given: Partial<Given>;
  frames?: OutgoingMessageFrame[];
  toasts?: [string, string][];
  requests?: unknown[][];
  confirms?: [string, ConfirmOptions][];
  /** The composer text afterwards. */
  text: string;
}

const rows: Row[] = [
  {
    name: 'slowmode 7 keeps the text and says how long to wait',
    given: { text: 'Hallo', slowmode: 7 },
    toasts: [['Slowmode aktiv! Noch 7 Sekunden warten.', 'error']],
    text: 'Hallo',
  },
  { name: 'blank text without a file does nothing', given: { text: ' \n ' }, text: ' \n ' },
  {
    name: 'text is sent as typed with the reply target',
    given: { text: '  Hallo  ', reply: { id: 'm-9', username: 'eve', content: 'Frage' } },
    frames: [message('  Hallo  ', { replyTo: 'm-9' })],
    text: '',
  },
  {
    name: 'a direct conversation sends "send_dm"',
    given: { text: 'Hallo', conversation: 'dm', serverId: null, channel: null },
    frames: [message('Hallo', { type: 'send_dm' })],
    text: '',
  },
  {
    name: 'an image alone with the spoiler box ticked is sent as " " with isSpoiler true',
    given: { pending: image(true) },
    requests: [['POST', '/upload/attachment']],
    frames: [message(' ', { attachment: { ...STORED, isSpoiler: true } })],
    text: '',
  },
  {
    name: 'a failed upload sends the text without the file and tells why',
    given: { text: 'Schau mal', pending: image(false), answer: failure('Datei zu groß') },
    requests: [['POST', '/upload/attachment']],
    toasts: [['Datei zu groß', 'error']],
    frames: [message('Schau mal')],
    text: '',
  },
  {
    name: 'an unknown command is ordinary text',
    given: { text: '/hallo welt' },
    frames: [message('/hallo welt')],
    text: '',
  },
  { name: 'a text command replaces the text without sending', given: { text: '/shrug' }, text: SHRUG },
  { name: '"/me" puts the words between underscores', given: { text: '/me winkt' }, text: '_winkt_' },
  {
    name: 'an admin-only command is refused to a member and the text stays',
    given: { text: '/kick Bob' },
    toasts: [['Keine Berechtigung für diesen Befehl', 'error']],
    text: '/kick Bob',
  },
  {
    name: '"/nick" sends the argument as typed and names the trimmed nickname',
    given: { text: '/nick  Neo ' },
    requests: [['PATCH', '/servers/s-1/members/me/nickname', { nickname: ' Neo ' }]],
    toasts: [['Nickname geändert zu "Neo"', 'success']],
    text: '',
  },
  {
    name: '"/nick" without a name resets the nickname',
    given: { text: '/nick' },
    requests: [['PATCH', '/servers/s-1/members/me/nickname', { nickname: '' }]],
    toasts: [['Nickname zurückgesetzt', 'success']],
    text: '',
  },
  {
    name: '"/nick" failing shows the error body',
    given: { text: '/nick Neo', answer: failure('Nickname zu lang') },
    requests: [['PATCH', '/servers/s-1/members/me/nickname', { nickname: 'Neo' }]],
    toasts: [['Nickname zu lang', 'error']],
    text: '',
  },
  {
    name: '"/nick" failing without an answer shows "Fehler"',
    given: { text: '/nick Neo', answer: 'network' },
    requests: [['PATCH', '/servers/s-1/members/me/nickname', { nickname: 'Neo' }]],
    toasts: [['Fehler', 'error']],
    text: '',
  },
  {
    name: '"/nick" outside a server',
    given: { text: '/nick Neo', conversation: 'dm', serverId: null, channel: null },
    toasts: [['Nur auf einem Server verfügbar', 'error']],
    text: '',
  },
  {
    name: '"/kick" outside a server',
    given: { text: '/kick Bob', isOwner: true, conversation: 'dm', serverId: null, channel: null },
    toasts: [['Nur auf einem Server verfügbar', 'error']],
    text: '',
  },
  {
    name: '"/kick" of an unknown user',
    given: { text: '/kick @niemand', isOwner: true },
    toasts: [['User "niemand" nicht gefunden', 'error']],
    text: '',
  },
  {
    name: '"/kick" finds the member ignoring case and kicks after confirmation',
    given: { text: '/kick @bob', isOwner: true },
    confirms: [['Bob wirklich kicken?', kickDialog]],
    requests: [['DELETE', '/servers/s-1/members/u-bob']],
    toasts: [['Bob wurde gekickt', 'success']],
    text: '',
  },
  {
    name: '"/kick" cancelled in the dialog sends nothing',
    given: { text: '/kick Bob', isOwner: true, confirmed: false },
    confirms: [['Bob wirklich kicken?', kickDialog]],
    text: '',
  },
  {
    name: '"/kick" refused by the backend',
    given: { text: '/kick Bob', isOwner: true, answer: failure('Der Owner kann nicht gekickt werden') },
    confirms: [['Bob wirklich kicken?', kickDialog]],
    requests: [['DELETE', '/servers/s-1/members/u-bob']],
    toasts: [['Der Owner kann nicht gekickt werden', 'error']],
    text: '',
  },
  {
    name: '"/ban" with a reason',
    given: { text: '/ban @EVE  Spam und   Werbung ', isOwner: true },
    confirms: [['eve wirklich bannen?', banDialog]],
    requests: [['POST', '/servers/s-1/bans/u-eve', { reason: 'Spam und Werbung' }]],
    toasts: [['eve wurde gebannt', 'success']],
    text: '',
  },
  {
    name: '"/ban" without a reason sends an empty one',
    given: { text: '/ban eve', isOwner: true },
    confirms: [['eve wirklich bannen?', banDialog]],
    requests: [['POST', '/servers/s-1/bans/u-eve', { reason: '' }]],
    toasts: [['eve wurde gebannt', 'success']],
    text: '',
  },
  {
    name: '"/ban" failing without an error body',
    given: { text: '/ban eve', isOwner: true, answer: { status: 500 } },
    confirms: [['eve wirklich bannen?', banDialog]],
    requests: [['POST', '/servers/s-1/bans/u-eve', { reason: '' }]],
    toasts: [['Fehler', 'error']],
    text: '',
  },
  {
    name: '"/slowmode 30"',
    given: { text: '/slowmode 30', isOwner: true },
    requests: [['PATCH', '/servers/s-1/channels/c-1', { slowmode_seconds: 30 }]],
    toasts: [['Slowmode auf 30s gesetzt', 'success']],
    text: '',
  },
  ...['0', 'abc', '-5', ''].map((argument): Row => ({
    name: `"/slowmode ${argument}" switches slowmode off`,
    given: { text: `/slowmode ${argument}`, isOwner: true },
    requests: [['PATCH', '/servers/s-1/channels/c-1', { slowmode_seconds: 0 }]],
    toasts: [['Slowmode deaktiviert', 'success']],
    text: '',
  })),
  {
    name: '"/slowmode" refused by the backend',
    given: { text: '/slowmode 30', isOwner: true, answer: failure('Keine Berechtigung') },
    requests: [['PATCH', '/servers/s-1/channels/c-1', { slowmode_seconds: 30 }]],
    toasts: [['Keine Berechtigung', 'error']],
    text: '',
  },
  {
    name: '"/slowmode" without an open channel',
    given: { text: '/slowmode 30', isOwner: true, conversation: 'dm', serverId: null, channel: null },
    toasts: [['Kein Kanal ausgewählt', 'error']],
    text: '',
  },
];

describe('send steps', () => {
  it.each(rows)('$name', async (row) => {
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const run = setUp(row.given);
    await runSendSteps(run.deps);
    expect(run.frames).toEqual(row.frames ?? []);
    expect(run.toasts).toEqual(row.toasts ?? []);
    expect(run.requests()).toEqual(row.requests ?? []);
    expect(run.confirms).toEqual(row.confirms ?? []);
    expect(run.state.text).toBe(row.text);
  });

  it('after a send the reply target and the pending file are cleared and the shell is told', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    const run = setUp({ text: 'Hi', pending: image(false), reply: { id: 'm-1', username: 'Bob', content: 'x' } });
    await runSendSteps(run.deps);
    expect(run.state).toEqual({ text: '', pending: null, reply: null, uploading: false, connected: true });
    expect(run.afterSend).toHaveBeenCalledOnce();
  });

  it.each([
    ['without a connection, nothing is uploaded', { connected: false }, []],
    [
      'when the connection goes during the upload, the file comes back',
      { dropsDuringUpload: true },
      [['POST', '/upload/attachment']],
    ],
  ] as const)('%s and text, file and reply stay with the reason told', async (_name, given, requests) => {
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    const pending = image(false);
    const reply = { id: 'm-1', username: 'Bob', content: 'x' };
    const run = setUp({ text: 'Bin gleich da', pending, reply, ...given });
    await runSendSteps(run.deps);
    expect(run.frames).toEqual([]);
    expect(run.requests()).toEqual(requests);
    expect(run.toasts).toEqual([[NOT_CONNECTED_TEXT, 'error']]);
    expect(run.state).toMatchObject({ text: 'Bin gleich da', pending, reply, uploading: false });
    expect(run.afterSend).not.toHaveBeenCalled();
  });

  it('nothing is sent and nothing cleared when the send stops early', async () => {
    const run = setUp({ text: '/shrug', reply: { id: 'm-1', username: 'Bob', content: 'x' } });
    await runSendSteps(run.deps);
    expect(run.state.reply).not.toBeNull();
    expect(run.afterSend).not.toHaveBeenCalled();
  });

  it('"/slowmode" tells the shell the new value only on success', async () => {
    const done = setUp({ text: '/slowmode 15', isOwner: true });
    await runSendSteps(done.deps);
    expect(done.slowmodes).toEqual([['c-1', 15]]);

    restore?.();
    const refused = setUp({ text: '/slowmode 15', isOwner: true, answer: failure('Nein') });
    await runSendSteps(refused.deps);
    expect(refused.slowmodes).toEqual([]);
  });

  it('writes the upload lines to the console', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await runSendSteps(setUp({ pending: image(false) }).deps);
    expect(log.mock.calls).toEqual([
      ['[Upload] Starte Upload:', 'katze.png', 2048, 'image/png'],
      ['[Upload] Erfolg:', STORED],
    ]);
    expect(error).not.toHaveBeenCalled();

    restore?.();
    log.mockClear();
    await runSendSteps(setUp({ pending: image(false), answer: 'network' }).deps);
    expect(log.mock.calls).toEqual([['[Upload] Starte Upload:', 'katze.png', 2048, 'image/png']]);
    expect(error.mock.calls).toEqual([['[Upload] Fehler:', expect.any(Error)]]);
  });

  describe('while the upload runs', () => {
    function slowUpload() {
      let finish: (answer: UploadedAttachment) => void = () => undefined;
      let report: (percent: number) => void = () => undefined;
      const upload: ComposerRequests['upload'] = (_file, onProgress) => {
        report = onProgress;
        return new Promise((resolve) => (finish = resolve));
      };
      return { upload, finish: (answer: UploadedAttachment) => finish(answer), report: (p: number) => report(p) };
    }

    it('reports progress, refuses a second send, and keeps what was typed or chosen meanwhile', async () => {
      vi.spyOn(console, 'log').mockImplementation(() => undefined);
      const slow = slowUpload();
      const run = setUp({ text: 'Erster', pending: image(true), upload: slow.upload });
      const sending = runSendSteps(run.deps);
      expect(run.state.uploading).toBe(true);
      slow.report(42);

      await runSendSteps(run.deps);
      run.state.text = 'Zweiter';
      const next = image(false);
      run.state.pending = next;

      slow.finish(STORED);
      await sending;
      expect(run.progress).toEqual([null, 42, null]);
      expect(run.frames).toEqual([message('Erster', { attachment: { ...STORED, isSpoiler: true } })]);
      expect(run.state).toMatchObject({ text: 'Zweiter', pending: next, uploading: false });
    });
  });
});
