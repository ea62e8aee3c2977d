import { render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { SettingsCameraPreview, type SettingsCameraPreviewProps } from './SettingsCameraPreview';
import { deliverNow, failNow, installFakeCamera, type FakeCamera } from './testing/fakeCamera';

let camera: FakeCamera;
beforeEach(() => {
  camera = installFakeCamera();
});
afterEach(() => camera.remove());

const chosen: SettingsCameraPreviewProps = { videoDevice: '', width: 1920, height: 1080, fps: 30 };

it.each([
  [
    'the default camera at the defaults',
    chosen,
    { width: { ideal: 1920 }, height: { ideal: 1080 }, frameRate: { ideal: 30 } },
  ],
  [
    'exactly the chosen camera at the chosen size and rate',
    { videoDevice: 'cam-2', width: 1280, height: 720, fps: 60 },
    { deviceId: { exact: 'cam-2' }, width: { ideal: 1280 }, height: { ideal: 720 }, frameRate: { ideal: 60 } },
  ],
  [
    'the defaults for size and rate that are not set',
    { videoDevice: '', width: 0, height: 0, fps: 0 },
    { width: { ideal: 1920 }, height: { ideal: 1080 }, frameRate: { ideal: 30 } },
  ],
])('asks for %s, without sound', (_case, props, video) => {
  render(<SettingsCameraPreview {...props} />);
  expect(camera.captures.map((capture) => capture.constraints)).toEqual([{ audio: false, video }]);
});

it('plays the capture muted and inline and names the size and rate the camera delivers', async () => {
  render(<SettingsCameraPreview {...chosen} />);
  const video = screen.getByLabelText<HTMLVideoElement>('Kamera-Vorschau');
  expect(video.muted).toBe(true);
  expect(video.autoplay).toBe(true);
  expect(video).toHaveAttribute('playsinline');

  const stream = await deliverNow(camera.captures[0], { width: 1280, height: 720, frameRate: 29.97 });

  expect(video.srcObject).toBe(stream);
  expect(screen.getByText('1280x720 @ 30fps ✓')).toBeInTheDocument();
});

it.each([
  ['device', { videoDevice: 'cam-2' }, { deviceId: { exact: 'cam-2' } }],
  ['width', { width: 1280 }, { width: { ideal: 1280 } }],
  ['height', { height: 720 }, { height: { ideal: 720 } }],
  ['frame rate', { fps: 60 }, { frameRate: { ideal: 60 } }],
])('a new %s stops the running capture before it asks again', async (_case, change, asked) => {
  const view = render(<SettingsCameraPreview {...chosen} />);
  await deliverNow(camera.captures[0]);

  view.rerender(<SettingsCameraPreview {...chosen} {...change} />);

  expect(camera.log).toEqual(['capture stream-1', 'stop stream-1', 'capture stream-2']);
  expect(camera.captures[1]!.constraints.video).toMatchObject(asked);
  // The caption of the stopped capture goes with it.
  expect(screen.queryByText(/✓$/)).toBeNull();
});

it('a rerender with the same choice keeps the running capture', async () => {
  const view = render(<SettingsCameraPreview {...chosen} />);
  await deliverNow(camera.captures[0]);
  view.rerender(<SettingsCameraPreview {...chosen} onCapture={() => undefined} />);
  expect(camera.log).toEqual(['capture stream-1']);
});

it('stops the capture when it closes', async () => {
  const view = render(<SettingsCameraPreview {...chosen} />);
  await deliverNow(camera.captures[0]);
  view.unmount();
  expect(camera.log).toEqual(['capture stream-1', 'stop stream-1']);
});

it('releases a capture that arrives after it closed, and shows nothing of it', async () => {
  const view = render(<SettingsCameraPreview {...chosen} />);
  view.unmount();
  await deliverNow(camera.captures[0]);
  expect(camera.log).toEqual(['capture stream-1', 'stop stream-1']);
});

it('releases a capture that arrives after a newer choice, and shows only the newer one', async () => {
  const view = render(<SettingsCameraPreview {...chosen} />);
  view.rerender(<SettingsCameraPreview {...chosen} fps={60} />);
  await deliverNow(camera.captures[1], { width: 1920, height: 1080, frameRate: 60 });
  await deliverNow(camera.captures[0], { width: 1920, height: 1080, frameRate: 30 });

  expect(camera.log).toEqual(['capture stream-1', 'capture stream-2', 'stop stream-1']);
  expect(screen.getByText('1920x1080 @ 60fps ✓')).toBeInTheDocument();
  expect(screen.queryByText('1920x1080 @ 30fps ✓')).toBeNull();
});

it('tells the caller once a capture runs', async () => {
  const captured: string[] = [];
  render(<SettingsCameraPreview {...chosen} onCapture={() => captured.push('läuft')} />);
  expect(captured).toEqual([]);
  await deliverNow(camera.captures[0]);
  expect(captured).toEqual(['läuft']);
});

it.each([
  [
    'a busy camera',
    new DOMException('Could not start video source', 'NotReadableError'),
    '⚠️ Kamera wird gerade verwendet',
  ],
  ['a refused permission', new DOMException('Permission denied', 'NotAllowedError'), '⚠️ Permission denied'],
  [
    'a missing device',
    new DOMException('Requested device not found', 'NotFoundError'),
    '⚠️ Requested device not found',
  ],
  ['a plain error', new Error('Kaputt'), '⚠️ Kaputt'],
  ['a refusal without a message', new DOMException('', 'OverconstrainedError'), '⚠️ OverconstrainedError'],
  ['a thrown text', 'Ohne Kamera', '⚠️ Ohne Kamera'],
])('shows %s in place of the video', async (_case, error, text) => {
  render(<SettingsCameraPreview {...chosen} />);
  await failNow(camera.captures[0], error);
  expect(screen.getByRole('alert')).toHaveTextContent(text);
  expect(screen.queryByLabelText('Kamera-Vorschau')).toBeNull();
});

it('says so when the page has no media devices at all', async () => {
  camera.remove();
  render(<SettingsCameraPreview {...chosen} />);
  expect(await screen.findByRole('alert')).toHaveTextContent('⚠️ Kamera-Zugriff ist auf dieser Seite nicht verfügbar');
});

it('shows no failure of a capture that ends after it closed', async () => {
  const view = render(<SettingsCameraPreview {...chosen} />);
  const failed = camera.captures[0]!;
  view.unmount();
  await failNow(failed, new DOMException('busy', 'NotReadableError'));
  expect(screen.queryByRole('alert')).toBeNull();
});
