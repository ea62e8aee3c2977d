import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { deliverNow, device, installFakeCamera, settle, type FakeCamera } from './testing/fakeCamera';
import { VIDEO_SETTINGS_KEY, type StoredVideoSettings } from './videoSettings';
import { SAVED_NOTICE_MS, VideoSettingsTab } from './VideoSettingsTab';

let camera: FakeCamera;
beforeEach(() => {
  camera = installFakeCamera();
});
afterEach(() => camera.remove());

const section = (name: string) => within(screen.getByRole('region', { name }));
const stored = (): StoredVideoSettings | null =>
  JSON.parse(localStorage.getItem(VIDEO_SETTINGS_KEY) ?? 'null') as StoredVideoSettings | null;
const pressed = (area: ReturnType<typeof section>) =>
  area.getAllByRole('button', { pressed: true }).map((button) => button.textContent);

async function openTab(settings?: string) {
  if (settings !== undefined) localStorage.setItem(VIDEO_SETTINGS_KEY, settings);
  render(<VideoSettingsTab />);
  // The device listing answers after the first render.
  await settle();
}

it.each([
  ['nothing is stored', undefined],
  ['the stored text is unreadable', '{kaputt'],
])('starts from 1080p at 30 fps for camera and screen when %s', async (_case, text) => {
  await openTab(text);
  expect(pressed(section('📷 Kamera'))).toEqual(['1080p Hoch', '30 FPS']);
  expect(pressed(section('🖥️ Screenshare'))).toEqual(['1080p Hoch', '30 FPS']);
  expect(section('📷 Kamera').getByText('Automatische Bitrate: 6.800 kbps')).toBeInTheDocument();
  expect(section('🖥️ Screenshare').getByText('Automatische Bitrate: 6.800 kbps')).toBeInTheDocument();
});

it('shows the stored choices', async () => {
  await openTab(
    JSON.stringify({
      camQuality: '720p',
      camWidth: 1280,
      camHeight: 720,
      camFps: 60,
      screenQuality: '4k',
      screenWidth: 3840,
      screenHeight: 2160,
      screenFps: 15,
    }),
  );
  expect(pressed(section('📷 Kamera'))).toEqual(['720p Gut', '60 FPS']);
  expect(section('📷 Kamera').getByText('Automatische Bitrate: 4.400 kbps')).toBeInTheDocument();
  expect(pressed(section('🖥️ Screenshare'))).toEqual(['4K Ultra', '15 FPS']);
  expect(section('🖥️ Screenshare').getByText('Automatische Bitrate: 21.200 kbps')).toBeInTheDocument();
  expect(screen.getByText('⚠️ 4K erfordert eine schnelle Verbindung auf beiden Seiten')).toBeInTheDocument();
});

it('lists the presets as five buttons with label and grade, and the rates as "N FPS"', async () => {
  await openTab();
  const buttons = (name: string) =>
    section(name)
      .getAllByRole('button')
      .map((button) => button.textContent);
  expect(buttons('📷 Kamera')).toEqual([
    '○ AUS',
    '360p Niedrig',
    '720p Gut',
    '1080p Hoch',
    '1440p Sehr hoch',
    '4K Ultra',
    '15 FPS',
    '30 FPS',
    '60 FPS',
  ]);
  expect(buttons('🖥️ Screenshare')).toEqual([
    '480p Niedrig',
    '720p Gut',
    '1080p Hoch',
    '1440p 2K',
    '4K Ultra',
    '15 FPS',
    '30 FPS',
    '60 FPS',
  ]);
});

it.each([
  ['360p Niedrig', '15 FPS', { camQuality: '360p', camWidth: 640, camHeight: 360, camFps: 15 }, '600'],
  ['720p Gut', '30 FPS', { camQuality: '720p', camWidth: 1280, camHeight: 720, camFps: 30 }, '3.000'],
  ['1440p Sehr hoch', '30 FPS', { camQuality: '1440p', camWidth: 2560, camHeight: 1440, camFps: 30 }, '12.200'],
  ['4K Ultra', '60 FPS', { camQuality: '4k', camWidth: 3840, camHeight: 2160, camFps: 60 }, '39.800'],
])('camera %s at %s is saved with its size', async (preset, rate, saved, kbps) => {
  await openTab();
  await userEvent.click(section('📷 Kamera').getByRole('button', { name: preset }));
  await userEvent.click(section('📷 Kamera').getByRole('button', { name: rate }));

  expect(pressed(section('📷 Kamera'))).toEqual([preset, rate]);
  expect(section('📷 Kamera').getByText(`Automatische Bitrate: ${kbps} kbps`)).toBeInTheDocument();
  // The screen keeps its own choice.
  expect(pressed(section('🖥️ Screenshare'))).toEqual(['1080p Hoch', '30 FPS']);

  await userEvent.click(screen.getByRole('button', { name: 'Einstellungen speichern' }));
  expect(stored()).toEqual({
    ...saved,
    screenQuality: '1080p',
    screenWidth: 1920,
    screenHeight: 1080,
    screenFps: 30,
    videoDevice: '',
    audioDevice: '',
  });
});

it.each([
  ['480p Niedrig', '60 FPS', { screenQuality: '480p', screenWidth: 854, screenHeight: 480, screenFps: 60 }, null],
  ['720p Gut', '15 FPS', { screenQuality: '720p', screenWidth: 1280, screenHeight: 720, screenFps: 15 }, null],
  [
    '1440p 2K',
    '30 FPS',
    { screenQuality: '1440p', screenWidth: 2560, screenHeight: 1440, screenFps: 30 },
    '⚠️ 2K erfordert eine schnelle Verbindung auf beiden Seiten',
  ],
  [
    '4K Ultra',
    '60 FPS',
    { screenQuality: '4k', screenWidth: 3840, screenHeight: 2160, screenFps: 60 },
    '⚠️ 4K erfordert eine schnelle Verbindung auf beiden Seiten',
  ],
])('screen %s at %s is saved with its size, with its warning', async (preset, rate, saved, warning) => {
  await openTab();
  const screenshare = section('🖥️ Screenshare');
  await userEvent.click(screenshare.getByRole('button', { name: preset }));
  await userEvent.click(screenshare.getByRole('button', { name: rate }));

  expect(screenshare.queryByText(/erfordert eine schnelle Verbindung/)?.textContent ?? null).toBe(warning);
  await userEvent.click(screen.getByRole('button', { name: 'Einstellungen speichern' }));
  expect(stored()).toMatchObject({ ...saved, camQuality: '1080p', camFps: 30 });
});

it('stores nothing without the save button', async () => {
  await openTab();
  await userEvent.click(section('📷 Kamera').getByRole('button', { name: '360p Niedrig' }));
  await userEvent.click(section('🖥️ Screenshare').getByRole('button', { name: '4K Ultra' }));
  await userEvent.click(section('🖥️ Screenshare').getByRole('button', { name: '60 FPS' }));
  expect(stored()).toBeNull();
});

it('keeps the stored object until the save button, then replaces it whole', async () => {
  const before = JSON.stringify({ camQuality: '720p', camWidth: 1280, camHeight: 720 });
  await openTab(before);
  await userEvent.click(section('📷 Kamera').getByRole('button', { name: '60 FPS' }));
  expect(localStorage.getItem(VIDEO_SETTINGS_KEY)).toBe(before);

  await userEvent.click(screen.getByRole('button', { name: 'Einstellungen speichern' }));
  expect(stored()).toEqual({
    camQuality: '720p',
    camWidth: 1280,
    camHeight: 720,
    camFps: 60,
    screenQuality: '1080p',
    screenWidth: 1920,
    screenHeight: 1080,
    screenFps: 30,
    videoDevice: '',
    audioDevice: '',
  });
});

it('confirms a save on its button for two seconds, counted from the last click', async () => {
  vi.useFakeTimers();
  try {
    await openTab();
    fireEvent.click(screen.getByRole('button', { name: 'Einstellungen speichern' }));
    expect(screen.getByRole('button', { name: '✓ Gespeichert!' })).toBeInTheDocument();

    act(() => {
      vi.advanceTimersByTime(1500);
    });
    fireEvent.click(screen.getByRole('button', { name: '✓ Gespeichert!' }));
    act(() => {
      vi.advanceTimersByTime(SAVED_NOTICE_MS - 1);
    });
    expect(screen.getByRole('button', { name: '✓ Gespeichert!' })).toBeInTheDocument();

    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.getByRole('button', { name: 'Einstellungen speichern' })).toBeInTheDocument();
  } finally {
    vi.useRealTimers();
  }
});

it('offers the default and every camera and microphone, named by label or by the start of the id', async () => {
  camera.devices = [
    device('videoinput', 'cam-front-0001', 'Frontkamera'),
    device('videoinput', 'abcdef1234567890'),
    device('audioinput', '98765432abcdef'),
    device('audiooutput', 'speaker-1', 'Lautsprecher'),
  ];
  await openTab();
  const options = (name: string) =>
    within(screen.getByRole('combobox', { name }))
      .getAllByRole('option')
      .map((option) => option.textContent);
  expect(options('Kamera-Gerät')).toEqual(['Standard', 'Frontkamera', 'Kamera abcdef12']);
  expect(options('Eingabegerät')).toEqual(['Standard', 'Mikrofon 98765432']);

  await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Kamera-Gerät' }), 'Kamera abcdef12');
  await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Eingabegerät' }), 'Mikrofon 98765432');
  await userEvent.click(screen.getByRole('button', { name: 'Einstellungen speichern' }));
  expect(stored()).toMatchObject({ videoDevice: 'abcdef1234567890', audioDevice: '98765432abcdef' });
});

it.each([
  ['the listing fails', () => Promise.reject(new DOMException('nein', 'NotAllowedError'))],
  // Before the page may use them, browsers list each kind once without an id.
  ['the devices have no ids yet', () => Promise.resolve([device('videoinput', ''), device('audioinput', '')])],
])('offers only the default when %s', async (_case, devices) => {
  camera.devices = devices;
  await openTab();
  for (const name of ['Kamera-Gerät', 'Eingabegerät']) {
    const options = within(screen.getByRole('combobox', { name })).getAllByRole('option');
    expect(options.map((option) => option.textContent)).toEqual(['Standard']);
  }
});

it('shows the live preview of the chosen camera and size while switched on', async () => {
  camera.devices = [device('videoinput', 'cam-2', 'Zweite')];
  await openTab(
    JSON.stringify({ camQuality: '720p', camWidth: 1280, camHeight: 720, camFps: 60, videoDevice: 'cam-2' }),
  );
  expect(screen.queryByLabelText('Kamera-Vorschau')).toBeNull();
  expect(camera.captures).toEqual([]);

  await userEvent.click(screen.getByRole('button', { name: '○ AUS' }));
  expect(screen.getByLabelText('Kamera-Vorschau')).toBeInTheDocument();
  expect(camera.captures[0]!.constraints.video).toEqual({
    deviceId: { exact: 'cam-2' },
    width: { ideal: 1280 },
    height: { ideal: 720 },
    frameRate: { ideal: 60 },
  });
  await deliverNow(camera.captures[0], { width: 1280, height: 720, frameRate: 60 });
  expect(screen.getByText('1280x720 @ 60fps ✓')).toBeInTheDocument();

  // A new preset restarts the preview at once, before anything is saved.
  await userEvent.click(section('📷 Kamera').getByRole('button', { name: '360p Niedrig' }));
  expect(camera.log).toEqual(['capture stream-1', 'stop stream-1', 'capture stream-2']);
  expect(camera.captures[1]!.constraints.video).toMatchObject({ width: { ideal: 640 }, height: { ideal: 360 } });

  await userEvent.click(screen.getByRole('button', { name: '● AN' }));
  expect(screen.queryByLabelText('Kamera-Vorschau')).toBeNull();
  await deliverNow(camera.captures[1]);
  expect(camera.log).toEqual(['capture stream-1', 'stop stream-1', 'capture stream-2', 'stop stream-2']);
});

it('names the cameras once the preview may use them', async () => {
  camera.devices = [device('videoinput', '')];
  await openTab();
  camera.devices = [device('videoinput', 'cam-1', 'Eingebaute Kamera')];
  await userEvent.click(screen.getByRole('button', { name: '○ AUS' }));
  await deliverNow(camera.captures[0]);
  expect(screen.getByRole('option', { name: 'Eingebaute Kamera' })).toBeInTheDocument();
});
