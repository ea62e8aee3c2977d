import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { Channel, Server } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { voiceManager } from '../voice/voiceSession';
import { deferred } from '../voice/testing/fakeLivekit';
import { layoutStore } from '../settings/layoutStore';
import { MainShell } from './MainShell';
import { resetShellWorld, settleRequests, textChannel } from './testing/shellHarness';

// The voice server's kit, replaced by its stand-in: rooms record into `kit.log`, and a test may hold a
// room's leave open through `kit.leaveGate`.
const kit = vi.hoisted(() => ({
  log: [] as string[],
  leaveGate: null as Promise<void> | null,
  rooms: [] as unknown[],
}));
vi.mock('livekit-client', async () => {
  const { EVENT, SOURCE, FakeRoom } = await import('../voice/testing/fakeLivekit');
  class Room extends FakeRoom {
    constructor(options: unknown) {
      super(options, kit.log, 'u-me');
      kit.rooms.push(this);
    }
    override async disconnect() {
      kit.log.push('room disconnect');
      if (kit.leaveGate) await kit.leaveGate;
      this.emit('Disconnected');
    }
  }
  return { Room, RoomEvent: EVENT, Track: { Source: SOURCE } };
});

const server: Server = { id: 's-1', name: 'Alpha', owner_id: 'u-other' };
const lobby: Channel = { id: 'v-1', server_id: 's-1', name: 'Lobby', type: 'voice', position: 1 };
let requests: RecordedRequest[];
let restore: () => void;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  // The test page has no WebRTC of its own; a browser that can talk is stood in for.
  vi.stubGlobal('RTCPeerConnection', class {});
  kit.log.length = 0;
  kit.rooms.length = 0;
  kit.leaveGate = null;
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  ({ requests, restore } = recordRequests((request) =>
    request.url === '/servers'
      ? { status: 200, data: [server] }
      : request.url === '/servers/s-1/channels'
        ? { status: 200, data: { channels: [textChannel('allgemein', 's-1'), lobby], categories: [] } }
        : request.url === '/servers/s-1/members'
          ? { status: 200, data: [{ id: 'u-me', username: 'alice' }] }
          : request.url === '/voice/token'
            ? { status: 200, data: { token: 'jwt-1' } }
            : { status: 200, data: [] },
  ));
});

afterEach(async () => {
  layoutStore.getState().set('sidebarPosition', 'left');
  kit.leaveGate = null;
  vi.unstubAllGlobals();
  await voiceManager.disconnect();
  await settleRequests();
  restore();
  resetShellWorld();
});

async function openShell() {
  render(
    <StrictMode>
      <MemoryRouter>
        <MainShell />
      </MemoryRouter>
    </StrictMode>,
  );
  const socket = FakeWebSocket.latest();
  act(() => {
    socket.accept();
    socket.receive({ type: 'auth_success' });
  });
  await userEvent.click(await screen.findByRole('button', { name: 'Alpha' }));
  await screen.findByText('Lobby');
  const voiceFrames = () => socket.frames().filter((frame) => String(frame.type).startsWith('voice_'));
  return { socket, voiceFrames };
}

it('a click on a voice channel opens the voice view, announces the join and joins the room once', async () => {
  const { voiceFrames, socket } = await openShell();
  await userEvent.click(screen.getByText('Lobby'));

  expect(await screen.findByTestId('voice-view')).toHaveAttribute('data-channel-id', 'v-1');
  expect(voiceFrames()).toEqual([{ type: 'voice_join', channelId: 'v-1' }]);
  await screen.findByText('● Verbunden');
  expect(requests.filter((request) => request.url === '/voice/token').map((request) => request.json)).toEqual([
    { channelId: 'v-1' },
  ]);
  expect(kit.log).toEqual(['connect ws://localhost:7880 jwt-1', 'mic on']);

  // Occupants come from the gateway; speaking from the room the user is in.
  act(() => socket.receive({ type: 'voice_state_update', userId: 'u-me', channelId: 'v-1', action: 'join' }));
  const row = screen.getAllByTestId('voice-channel-user')[0] as HTMLElement;
  expect(row).toHaveAttribute('data-user-id', 'u-me');
  expect(row).toHaveAttribute('data-speaking', 'false');
});

it('leaving announces the leave only after the room is left, then closes the view', async () => {
  const { voiceFrames } = await openShell();
  await userEvent.click(screen.getByText('Lobby'));
  await screen.findByText('● Verbunden');
  const gate = deferred();
  kit.leaveGate = gate.promise;

  await userEvent.click(screen.getByTestId('voice-leave'));
  expect(kit.log.at(-1)).toBe('room disconnect');
  expect(voiceFrames()).toEqual([{ type: 'voice_join', channelId: 'v-1' }]);
  expect(screen.getByTestId('voice-view')).toBeInTheDocument();

  await act(async () => {
    gate.resolve();
    await settleRequests();
  });
  expect(voiceFrames()).toEqual([{ type: 'voice_join', channelId: 'v-1' }, { type: 'voice_leave' }]);
  expect(screen.queryByTestId('voice-view')).toBeNull();
});

it('a text channel keeps the call in the mini bar, which reopens the view without a new join', async () => {
  const { voiceFrames } = await openShell();
  await userEvent.click(screen.getByText('Lobby'));
  await screen.findByText('● Verbunden');

  await userEvent.click(screen.getByText('allgemein'));
  const bar = await screen.findByTestId('voice-mini-bar');
  expect(bar).toHaveTextContent('Lobby');
  await userEvent.click(within(bar).getByTestId('voice-mini-mute'));
  expect(kit.log.at(-1)).toBe('mic off');
  expect(screen.getByTestId('voice-mini-bar')).toBeInTheDocument();

  await userEvent.click(screen.getByTestId('voice-mini-bar'));
  expect(await screen.findByTestId('voice-view')).toBeInTheDocument();
  expect(screen.queryByTestId('voice-mini-bar')).toBeNull();
  expect(voiceFrames()).toEqual([{ type: 'voice_join', channelId: 'v-1' }]);
  expect(requests.filter((request) => request.url === '/voice/token')).toHaveLength(1);
  expect(kit.rooms).toHaveLength(1);
});

it.each(['left', 'right', 'hidden'] as const)(
  'with the sidebar %s, the mini bar takes its own place in the layout, apart from the composer',
  async (side) => {
    await openShell();
    await userEvent.click(screen.getByText('Lobby'));
    await screen.findByText('● Verbunden');
    await userEvent.click(screen.getByText('allgemein'));
    act(() => layoutStore.getState().set('sidebarPosition', side));
    const bar = await screen.findByTestId('voice-mini-bar');
    const composer = screen.getByRole('textbox');

    const dock = side === 'hidden' ? bar.parentElement : bar.closest('aside.sidebar');
    expect(dock).toBeInstanceOf(HTMLElement);
    if (side === 'hidden') expect(bar.previousElementSibling).toHaveClass('shell-body');
    else expect(dock).toHaveClass(`sidebar-${side}`);
    // The bar is no layer above the chat: it shares no box with the composer.
    expect(bar.closest('.chat-area')).toBeNull();
    expect(composer.closest('aside.sidebar')).toBeNull();
    expect(bar.contains(composer) || composer.contains(bar)).toBe(false);
    expect(within(bar).getByTestId('voice-mini-leave')).toHaveAttribute('title', 'Verlassen');
  },
);

it('the mini bar’s style keeps it in the flow of its column instead of floating over the chat', () => {
  const sheet = readFileSync(join(import.meta.dirname, '../voice/voiceMiniBar.css'), 'utf8');
  const rule = /^\.voice-mini-bar \{([^}]*)\}/m.exec(sheet)?.[1] ?? '';
  expect(rule).toMatch(/position:\s*sticky/);
  expect(rule).toMatch(/margin-top:\s*auto/);
  // No other rule of the bar may take it out of the flow again.
  const barRules = [...sheet.matchAll(/^\.voice-mini-bar[^{]*\{([^}]*)\}/gm)].map((match) => match[1]);
  expect(barRules.length).toBeGreaterThan(0);
  for (const body of barRules) expect(body).not.toMatch(/position:\s*(fixed|absolute)/);
});

it('a refused join shows its text, closes the view and ends the session', async () => {
  const { socket, voiceFrames } = await openShell();
  await userEvent.click(screen.getByText('Lobby'));
  await screen.findByText('● Verbunden');

  act(() => socket.receive({ type: 'voice_join_error' }));

  expect(await screen.findByText('Voice-Channel ist voll')).toBeInTheDocument();
  expect(screen.queryByTestId('voice-view')).toBeNull();
  await vi.waitFor(() => expect(voiceFrames().at(-1)).toEqual({ type: 'voice_leave' }));
  expect(kit.log.at(-1)).toBe('room disconnect');
  expect(voiceManager.room).toBeNull();
  expect(screen.queryByTestId('voice-mini-bar')).toBeNull();
});
