import { beforeEach, expect, it, vi } from 'vitest';
import { deferred, fakeLivekit } from './testing/fakeLivekit';
import { VoiceManager } from './VoiceManager';
import type { VoiceTokenAnswer } from './voiceRequests';
import { createVoiceStore } from './voiceStore';

const lobby = { id: 'v-1', name: 'Lobby', server_id: 's-1', type: 'voice' } as const;

function setUp(answer: () => Promise<VoiceTokenAnswer> = () => Promise.resolve({ token: 'jwt' })) {
  const kit = fakeLivekit();
  const manager = new VoiceManager(kit.deps);
  const tokens: string[] = [];
  const store = createVoiceStore({
    manager,
    requestToken: (channelId) => {
      tokens.push(channelId);
      return answer();
    },
  });
  return { ...kit, manager, store, tokens };
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

it('asks for a token and joins the channel’s room with the view’s settings, and mirrors the session', async () => {
  const { store, tokens, latest, manager } = setUp(() => Promise.resolve({ token: 'jwt', url: 'wss://v.test' }));
  await store.getState().startSession({ ...lobby, position: 3 } as never, { camFps: 60 });
  expect(tokens).toEqual(['v-1']);
  expect(latest().connectedTo).toEqual({ url: 'wss://v.test', token: 'jwt' });
  expect(manager.settings.camFps).toBe(60);
  expect(store.getState().session).toMatchObject({ connected: true, channel: lobby });
});

it('opening the channel it is in asks for no token and does not join again', async () => {
  const { store, tokens, rooms } = setUp();
  await store.getState().startSession(lobby, {});
  await store.getState().startSession(lobby, {});
  expect(tokens).toEqual(['v-1']);
  expect(rooms).toHaveLength(1);
});

it('a second start while the first still waits for its token asks for no second token', async () => {
  const token = deferred<VoiceTokenAnswer>();
  const { store, tokens, rooms } = setUp(() => token.promise);
  const first = store.getState().startSession(lobby, {});
  const second = store.getState().startSession(lobby, {});
  token.resolve({ token: 'jwt' });
  await Promise.all([first, second]);
  expect(tokens).toEqual(['v-1']);
  expect(rooms).toHaveLength(1);
});

it('ignores a refused token: no room, the view keeps connecting', async () => {
  const { store, rooms } = setUp(() => Promise.reject(new Error('403')));
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  await store.getState().startSession(lobby, {});
  expect(rooms).toHaveLength(0);
  expect(store.getState().session.connected).toBe(false);
  expect(warn).toHaveBeenCalled();
});

it('a token that arrives after the user left joins nothing', async () => {
  const token = deferred<VoiceTokenAnswer>();
  const { store, rooms } = setUp(() => token.promise);
  const starting = store.getState().startSession(lobby, {});
  await store.getState().endSession();
  token.resolve({ token: 'late' });
  await starting;
  expect(rooms).toHaveLength(0);
});

it('a token for an earlier channel that arrives after the next one’s joins nothing', async () => {
  const tokens = [deferred<VoiceTokenAnswer>(), deferred<VoiceTokenAnswer>()];
  let asked = 0;
  const { store, rooms } = setUp(() => (tokens[asked++] as ReturnType<typeof deferred<VoiceTokenAnswer>>).promise);
  const first = store.getState().startSession(lobby, {});
  const second = store.getState().startSession({ ...lobby, id: 'v-2', name: 'Bühne' }, {});
  tokens[1]?.resolve({ token: 'jwt-2' });
  await second;
  tokens[0]?.resolve({ token: 'jwt-1' });
  await first;
  expect(rooms.map((room) => room.connectedTo?.token)).toEqual(['jwt-2']);
  expect(store.getState().session.channel?.id).toBe('v-2');
});
