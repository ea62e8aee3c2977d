import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Channel, User } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { sounds } from '../core/sounds';
import { fakeLivekit, fakeTrack, publication, SOURCE, type FakeTrack } from './testing/fakeLivekit';
import { VoiceManager } from './VoiceManager';
import { createVoiceStore } from './voiceStore';
import { gridClass } from './voiceLayout';
import { VoiceView } from './VoiceView';

const lobby: Channel = { id: 'v-1', server_id: 's-1', name: 'Lobby', type: 'voice', position: 0 };
const me: User = { id: 'u-me', username: 'alice' };
const users: User[] = [me, { id: 'u-anna', username: 'anna', active_speaking_ring_class: 'ring-aqua' }];

function setUp() {
  const kit = fakeLivekit('u-me');
  const manager = new VoiceManager(kit.deps);
  const tokens: string[] = [];
  const store = createVoiceStore({
    manager,
    requestToken: (channelId) => {
      tokens.push(channelId);
      return Promise.resolve({ token: 'jwt' });
    },
  });
  const onLeave = vi.fn();
  const view = render(<VoiceView voice={{ store, manager }} channel={lobby} serverUsers={users} onLeave={onLeave} />);
  return { ...kit, manager, store, tokens, onLeave, view };
}

async function connectedView() {
  const world = setUp();
  await screen.findByText('● Verbunden');
  return { ...world, room: world.latest() };
}

const tile = (userId: string) =>
  screen.getAllByTestId('voice-tile').find((entry) => entry.dataset.userId === userId) as HTMLElement;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  sessionStore.setState({ token: 'tok', user: me });
});

afterEach(() => {
  sessionStore.setState({ token: null, user: null });
  document.body.innerHTML = '';
});

describe('voice view', () => {
  it('connects for its channel and shows a tile per participant with its state for tests', async () => {
    const { room, tokens } = await connectedView();
    expect(tokens).toEqual(['v-1']);
    act(() => void room.join('u-anna', 'Anna'));

    expect(screen.getByText('2 Teilnehmer')).toBeInTheDocument();
    expect(screen.getByTestId('voice-grid')).toHaveClass('grid-2');
    expect(tile('u-me')).toHaveTextContent('alice (Du)');
    expect(tile('u-anna')).toHaveAttribute('data-speaking', 'false');
    expect(tile('u-anna')).toHaveAttribute('data-muted', 'true');
    expect(within(tile('u-anna')).getByText('🔇')).toBeInTheDocument();
    expect(within(tile('u-me')).queryByText('🔇')).toBeNull();
    // Sliders on other members' tiles only.
    expect(within(tile('u-me')).queryByLabelText('Mikrofon-Lautstärke')).toBeNull();
    expect(within(tile('u-anna')).getByLabelText('Mikrofon-Lautstärke')).toHaveValue('100');
  });

  it('shows speaking with the ring of the member’s cosmetic', async () => {
    const { room } = await connectedView();
    act(() => {
      const anna = room.join('u-anna', 'Anna');
      anna.isSpeaking = true;
      room.emit('ActiveSpeakersChanged', [anna]);
    });
    expect(tile('u-anna')).toHaveAttribute('data-speaking', 'true');
    expect(tile('u-anna')).toHaveClass('vr-tile', 'speaking');
    expect(within(tile('u-anna')).getByTestId('voice-speaking-ring')).toHaveClass('vr-speaking-ring', 'ring-aqua');
  });

  it('a member slider sets that member’s gain', async () => {
    const { room, audio } = await connectedView();
    act(() => {
      const anna = room.join('u-anna');
      room.emit('TrackSubscribed', fakeTrack('audio'), publication('Microphone'), anna);
    });
    fireEvent.change(within(tile('u-anna')).getByLabelText('Mikrofon-Lautstärke'), { target: { value: '180' } });
    expect(audio.gains[0]?.gain.value).toBe(1.8);
  });

  it('mute and deafen buttons drive the session and show its state', async () => {
    const { log } = await connectedView();
    log.length = 0;
    await userEvent.click(screen.getByTestId('voice-deafen'));
    expect(screen.getByTestId('voice-deafen')).toHaveTextContent('Taub');
    expect(screen.getByTestId('voice-mute')).toHaveTextContent('Stumm');
    await userEvent.click(screen.getByTestId('voice-mute'));
    expect(screen.getByTestId('voice-deafen')).toHaveTextContent('Ton');
    expect(screen.getByTestId('voice-mute')).toHaveTextContent('Mikro');
    expect(log).toEqual(['mic off', 'mic off', 'mic on', 'mic on']);
  });

  it('the leave button hands over to the shell', async () => {
    const { onLeave } = await connectedView();
    await userEvent.click(screen.getByTestId('voice-leave'));
    expect(onLeave).toHaveBeenCalledTimes(1);
  });

  it('push-to-talk mutes at once, talks while Space is held, and stops listening when the view closes', async () => {
    const { log, view, manager } = await connectedView();
    log.length = 0;
    await userEvent.click(screen.getByTestId('voice-ptt'));
    expect(screen.getByTestId('voice-ptt')).toHaveTextContent('PTT AN');
    await vi.waitFor(() => expect(manager.state.muted).toBe(true));

    fireEvent.keyDown(window, { code: 'Space' });
    fireEvent.keyDown(window, { code: 'Space', repeat: true });
    await vi.waitFor(() => expect(manager.state.muted).toBe(false));
    fireEvent.blur(window);
    await vi.waitFor(() => expect(manager.state.muted).toBe(true));
    expect(log).toEqual(['mic off', 'mic on', 'mic off']);

    view.unmount();
    fireEvent.keyDown(window, { code: 'Space' });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(log).toEqual(['mic off', 'mic on', 'mic off']);
  });

  it('never connected: keeps connecting with no participants, and leaving still works', async () => {
    vi.stubGlobal('RTCPeerConnection', class {});
    const kit = fakeLivekit();
    const manager = new VoiceManager(kit.deps);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const store = createVoiceStore({ manager, requestToken: () => Promise.reject(new Error('403')) });
    const onLeave = vi.fn();
    render(<VoiceView voice={{ store, manager }} channel={lobby} serverUsers={users} onLeave={onLeave} />);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.getByTestId('voice-status')).toHaveTextContent('◌ Verbinde...');
    expect(screen.getByText('0 Teilnehmer')).toBeInTheDocument();
    expect(screen.queryByRole('status')).toBeNull();
    await userEvent.click(screen.getByTestId('voice-leave'));
    expect(onLeave).toHaveBeenCalled();
    vi.unstubAllGlobals();
  });

  it('says so when the web view has no WebRTC, and still offers the screen share', async () => {
    vi.stubGlobal('RTCPeerConnection', undefined);
    const kit = fakeLivekit();
    const manager = new VoiceManager(kit.deps);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const store = createVoiceStore({ manager, requestToken: () => Promise.reject(new Error('kein WebRTC')) });
    render(<VoiceView voice={{ store, manager }} channel={lobby} serverUsers={users} onLeave={vi.fn()} />);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.getByTestId('voice-status')).toHaveTextContent('⚠ Keine Sprachverbindung möglich');
    expect(screen.getByRole('status')).toHaveTextContent('ihr fehlt WebRTC');
    expect(screen.getByRole('button', { name: /Stream/ })).toBeEnabled();
    vi.unstubAllGlobals();
  });
});

describe('camera and stream buttons', () => {
  beforeEach(() => {
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  });

  it('switches the camera with the view’s settings and shows it on the own tile', async () => {
    const { log, room } = await connectedView();
    log.length = 0;
    const button = screen.getByTestId('voice-camera');
    expect(button).toHaveTextContent('📷');
    expect(button).toHaveTextContent('Kamera');

    await userEvent.click(button);
    expect(button).toHaveTextContent('Kamera AN');
    expect(button).toHaveClass('active');
    await vi.waitFor(() => expect(within(tile('u-me')).getByTestId('voice-camera-video')).toBeInTheDocument());
    // No stored settings: 1080p at 30 fps.
    expect(room.localParticipant.calls[0]?.capture).toMatchObject({
      resolution: { width: 1920, height: 1080, frameRate: 30 },
    });

    await userEvent.click(button);
    expect(button).not.toHaveTextContent('Kamera AN');
    await vi.waitFor(() => expect(log).toEqual(['camera on', 'camera off']));
    expect(within(tile('u-me')).queryByTestId('voice-camera-video')).toBeNull();
  });

  it('starts and stops the stream with its sounds, showing the screen on the own tile', async () => {
    const start = vi.spyOn(sounds, 'streamStart').mockImplementation(() => undefined);
    const stop = vi.spyOn(sounds, 'streamStop').mockImplementation(() => undefined);
    const { log, room } = await connectedView();
    log.length = 0;
    const button = screen.getByTestId('voice-stream');
    expect(button).toHaveTextContent('🖥️');
    expect(button).toHaveTextContent('Stream');

    await userEvent.click(button);
    await vi.waitFor(() => expect(button).toHaveTextContent('Stopp'));
    expect(button).toHaveClass('active');
    expect(start).toHaveBeenCalledTimes(1);
    expect(within(tile('u-me')).getByTestId('voice-screen-video')).toBeInTheDocument();
    expect(room.localParticipant.calls[0]?.capture).toMatchObject({
      resolution: { width: 1920, height: 1080, frameRate: 30 },
    });

    await userEvent.click(button);
    await vi.waitFor(() => expect(button).toHaveTextContent('Stream'));
    expect(stop).toHaveBeenCalledTimes(1);
    expect(log).toEqual(['screen on', 'screen off']);
    expect(within(tile('u-me')).queryByTestId('voice-screen-video')).toBeNull();
  });

  it('turns the stream button back when the browser’s own control ends the share', async () => {
    vi.spyOn(sounds, 'streamStart').mockImplementation(() => undefined);
    vi.spyOn(sounds, 'streamStop').mockImplementation(() => undefined);
    const { room } = await connectedView();
    const button = screen.getByTestId('voice-stream');
    await userEvent.click(button);
    await vi.waitFor(() => expect(button).toHaveTextContent('Stopp'));

    const track = room.localParticipant.getTrackPublication(SOURCE.ScreenShare)?.track as FakeTrack;
    act(() => track.mediaStreamTrack.end());
    await vi.waitFor(() => expect(button).toHaveTextContent('Stream'));
    expect(button).not.toHaveClass('active');
  });

  it('logs a refused share and leaves the stream button off', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const start = vi.spyOn(sounds, 'streamStart').mockImplementation(() => undefined);
    const { room } = await connectedView();
    const refusal = Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' });
    room.localParticipant.failures.screen = refusal;

    await userEvent.click(screen.getByTestId('voice-stream'));
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith('Screenshare Fehler:', refusal));
    expect(screen.getByTestId('voice-stream')).toHaveTextContent('Stream');
    expect(start).not.toHaveBeenCalled();
  });

  it('keeps the stream button on when another member’s screen comes and goes', async () => {
    vi.spyOn(sounds, 'streamStart').mockImplementation(() => undefined);
    const { room } = await connectedView();
    const button = screen.getByTestId('voice-stream');
    await userEvent.click(button);
    await vi.waitFor(() => expect(button).toHaveTextContent('Stopp'));
    const shared = fakeTrack('video');
    act(() => {
      const anna = room.join('u-anna');
      room.emit('TrackSubscribed', shared, publication('ScreenShare', shared), anna);
      room.emit('TrackUnsubscribed', shared, publication('ScreenShare', shared), anna);
    });
    expect(button).toHaveTextContent('Stopp');
  });

  it('keeps the stream button on while the desktop host shares, before the own screen comes back', async () => {
    vi.spyOn(sounds, 'streamStart').mockImplementation(() => undefined);
    vi.spyOn(sounds, 'streamStop').mockImplementation(() => undefined);
    const commands: string[] = [];
    window.__HOST_BRIDGE__ = {
      invoke: <T,>(command: string) => {
        commands.push(command);
        return Promise.resolve(null as T);
      },
      listen: () => Promise.resolve(() => undefined),
      version: () => Promise.resolve('1'),
    };
    vi.stubGlobal('navigator', { ...navigator, mediaDevices: { enumerateDevices: () => Promise.resolve([]) } });
    vi.stubGlobal(
      'fetch',
      vi.fn(() => Promise.resolve({ json: () => Promise.resolve({ whipUrl: 'http://w', bearerToken: 'b' }) })),
    );
    try {
      const { room } = await connectedView();
      const button = screen.getByTestId('voice-stream');
      await userEvent.click(button);
      await vi.waitFor(() => expect(button).toHaveTextContent('Stopp'));
      expect(commands).toEqual(['start_screenshare']);

      // Another member's screen changes the map while the own one has not arrived yet.
      const shared = fakeTrack('video');
      act(() => {
        const anna = room.join('u-anna');
        room.emit('TrackSubscribed', shared, publication('ScreenShare', shared), anna);
      });
      expect(button).toHaveTextContent('Stopp');

      await userEvent.click(button);
      await vi.waitFor(() => expect(button).toHaveTextContent('Stream'));
      expect(commands).toEqual(['start_screenshare', 'stop_screenshare']);
    } finally {
      delete window.__HOST_BRIDGE__;
      vi.unstubAllGlobals();
    }
  });

  it('shows a member’s tile full window and ends that from the header', async () => {
    const { room } = await connectedView();
    act(() => void room.join('u-anna', 'Anna'));
    expect(screen.queryByRole('button', { name: '✕ Vollbild beenden' })).toBeNull();

    await userEvent.click(within(tile('u-anna')).getByRole('button', { name: 'Vollbild' }));
    expect(tile('u-anna')).toHaveClass('fullscreen');
    // A second tile's button moves full window there.
    await userEvent.click(within(tile('u-me')).getByRole('button', { name: 'Vollbild' }));
    expect(tile('u-anna')).not.toHaveClass('fullscreen');
    expect(tile('u-me')).toHaveClass('fullscreen');

    await userEvent.click(screen.getByRole('button', { name: '✕ Vollbild beenden' }));
    expect(tile('u-me')).not.toHaveClass('fullscreen');
    expect(screen.queryByRole('button', { name: '✕ Vollbild beenden' })).toBeNull();
  });
});

it.each([
  [0, 'grid-4'],
  [1, 'grid-1'],
  [2, 'grid-2'],
  [3, 'grid-4'],
  [4, 'grid-4'],
  [5, 'grid-6'],
  [6, 'grid-6'],
  [7, 'grid-many'],
])('%s tiles use %s', (count, name) => {
  expect(gridClass(count)).toBe(name);
});

describe('stream settings', () => {
  async function openSettings(devices: MediaDeviceInfo[] = []) {
    vi.stubGlobal('navigator', { ...navigator, mediaDevices: { enumerateDevices: () => Promise.resolve(devices) } });
    const world = await connectedView();
    await userEvent.click(screen.getByTestId('voice-setup'));
    return { ...world, dialog: screen.getByRole('dialog', { name: 'Voice & Stream Einstellungen' }) };
  }

  afterEach(() => vi.unstubAllGlobals());

  it('lists devices, unnamed ones by kind and id, and applies the chosen values', async () => {
    const device = (kind: MediaDeviceKind, deviceId: string, label: string) =>
      ({ kind, deviceId, label, groupId: '' }) as MediaDeviceInfo;
    const { dialog, manager } = await openSettings([
      device('audioinput', 'abcdef1234567', ''),
      device('videoinput', 'cam-1', 'Webcam'),
      device('audiooutput', 'out', 'Lautsprecher'),
    ]);
    expect(within(dialog).getByRole('option', { name: 'Mikrofon abcdef12' })).toBeInTheDocument();
    expect(within(dialog).getByRole('option', { name: 'Webcam' })).toBeInTheDocument();
    expect(within(dialog).queryByRole('option', { name: 'Lautsprecher' })).toBeNull();
    expect(within(dialog).getAllByText('Automatische Bitrate: 6.800 kbps')).toHaveLength(2);

    await userEvent.click(within(dialog).getAllByRole('button', { name: /^4K/ })[0] as HTMLElement);
    expect(within(dialog).getByText('⚠️ 4K erfordert kompatible Kamera und schnelle Verbindung')).toBeInTheDocument();
    await userEvent.click(within(dialog).getAllByRole('button', { name: /1440p/ })[1] as HTMLElement);
    expect(within(dialog).getByText('⚠️ 2K erfordert eine schnelle Verbindung auf beiden Seiten')).toBeInTheDocument();
    await userEvent.click(within(dialog).getAllByRole('button', { name: '60 FPS' })[0] as HTMLElement);
    await userEvent.selectOptions(within(dialog).getByLabelText('Mikrofon'), 'abcdef1234567');
    await userEvent.click(within(dialog).getByRole('button', { name: '✓ Übernehmen' }));

    expect(screen.queryByRole('dialog')).toBeNull();
    expect(manager.settings).toMatchObject({
      camQuality: '4k',
      camWidth: 3840,
      camHeight: 2160,
      camFps: 60,
      quality: { value: '1440p', width: 2560, height: 1440 },
      fps: 30,
      audioDevice: 'abcdef1234567',
      videoDevice: '',
    });
  });

  it('shows the live preview for the chosen camera, preset and rate only while it is on', async () => {
    const requests: MediaStreamConstraints[] = [];
    const { dialog } = await openSettings([
      { kind: 'videoinput', deviceId: 'cam-1', label: 'Webcam', groupId: '' } as MediaDeviceInfo,
    ]);
    Object.assign(navigator.mediaDevices, {
      getUserMedia: (request: MediaStreamConstraints) => {
        requests.push(request);
        return Promise.reject(Object.assign(new Error('busy'), { name: 'NotReadableError' }));
      },
    });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const toggle = within(dialog).getByRole('button', { name: '○ AUS' });
    expect(within(dialog).queryByTestId('camera-preview')).toBeNull();

    await userEvent.selectOptions(within(dialog).getByLabelText('Kamera-Gerät'), 'cam-1');
    await userEvent.click(within(dialog).getAllByRole('button', { name: /^720p/ })[0] as HTMLElement);
    await userEvent.click(within(dialog).getAllByRole('button', { name: '60 FPS' })[0] as HTMLElement);
    await userEvent.click(toggle);

    expect(toggle).toHaveTextContent('● AN');
    expect(within(dialog).getByTestId('camera-preview')).toBeInTheDocument();
    await vi.waitFor(() => expect(requests).toHaveLength(4));
    expect(requests[0]?.video).toMatchObject({
      deviceId: { exact: 'cam-1' },
      width: { min: 1280, ideal: 1280 },
      height: { min: 720, ideal: 720 },
      frameRate: { ideal: 60 },
    });
    await userEvent.click(toggle);
    expect(within(dialog).queryByTestId('camera-preview')).toBeNull();
  });

  it('closing by the backdrop keeps the previous settings', async () => {
    const { dialog, manager } = await openSettings();
    const before = { ...manager.settings };
    await userEvent.click(within(dialog).getAllByRole('button', { name: '15 FPS' })[0] as HTMLElement);
    await userEvent.click(dialog.parentElement as HTMLElement);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(manager.settings).toEqual(before);
  });
});

describe('native screen shares', () => {
  const companionTile = (identity: string) =>
    screen.queryAllByTestId('voice-tile').find((entry) => entry.dataset.userId === identity) ?? null;

  function share(room: ReturnType<typeof fakeLivekit>['rooms'][number], identity: string) {
    const companion = room.join(identity);
    const video = fakeTrack('video');
    room.emit('TrackSubscribed', video, publication('ScreenShare', video), companion);
    return { companion, video };
  }

  it.each([
    ['with the sharer listed', true],
    ['before the sharer is listed', false],
  ])('another member’s share gets its own playing tile %s, labelled as the sharer’s screen', async (_, listed) => {
    const { room, audio } = await connectedView();
    act(() => {
      if (listed) room.join('u-anna', 'Anna');
      const { companion } = share(room, 'u-anna-screen');
      room.emit('TrackSubscribed', fakeTrack('audio'), publication('ScreenShareAudio'), companion);
    });

    const shown = companionTile('u-anna-screen') as HTMLElement;
    expect(shown).toHaveClass('vr-tile-screen');
    expect(shown).toHaveTextContent('Bildschirm von anna');
    expect(within(shown).getByTestId('voice-screen-video')).toBeInTheDocument();
    expect(within(shown).queryByText('🔇')).toBeNull();
    expect(within(shown).queryByLabelText('Mikrofon-Lautstärke')).toBeNull();
    // The screen is shown once: on the companion's tile, not again on the sharer's.
    expect(screen.getAllByTestId('voice-screen-video')).toHaveLength(1);
    expect(screen.getByTestId('voice-grid')).toHaveClass(listed ? 'grid-4' : 'grid-2');

    fireEvent.change(within(shown).getByLabelText('Stream-Lautstärke'), { target: { value: '40' } });
    expect(audio.gains.map((gain) => gain.gain.value)).toEqual([0.4]);
    expect(within(shown).getByText('40 %')).toBeInTheDocument();
  });

  it('names an unknown sharer by the id and drops the tile when the companion leaves', async () => {
    const { room } = await connectedView();
    let companion: ReturnType<typeof share>['companion'] | undefined;
    act(() => void (companion = share(room, 'u-zoe-screen').companion));
    expect(companionTile('u-zoe-screen')).toHaveTextContent('Bildschirm von u-zoe');

    act(() => {
      room.remoteParticipants.delete('u-zoe-screen');
      room.emit('ParticipantDisconnected', companion);
    });
    expect(companionTile('u-zoe-screen')).toBeNull();
    expect(screen.queryByTestId('voice-screen-video')).toBeNull();
    expect(screen.getAllByTestId('voice-tile')).toHaveLength(1);
  });

  it('keeps the share’s tile playing when the sharer’s own participant leaves first', async () => {
    const { room } = await connectedView();
    act(() => {
      const anna = room.join('u-anna', 'Anna');
      share(room, 'u-anna-screen');
      room.remoteParticipants.delete('u-anna');
      room.emit('ParticipantDisconnected', anna);
    });
    expect(tile('u-anna')).toBeUndefined();
    expect(within(companionTile('u-anna-screen') as HTMLElement).getByTestId('voice-screen-video')).toBeInTheDocument();
  });

  it('shows the user’s own native share on its own tile, without a slider for sound never played', async () => {
    const { room } = await connectedView();
    act(() => void share(room, 'u-me-screen'));
    const own = companionTile('u-me-screen') as HTMLElement;
    expect(own).toHaveTextContent('Bildschirm von alice');
    expect(own).not.toHaveTextContent('(Du)');
    expect(within(own).getByTestId('voice-screen-video')).toBeInTheDocument();
    expect(within(own).queryByLabelText('Stream-Lautstärke')).toBeNull();
    expect(within(tile('u-me')).queryByTestId('voice-screen-video')).toBeNull();
  });
});
