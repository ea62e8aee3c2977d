import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ParticipantTile, type ParticipantTileProps } from './ParticipantTile';
import { fakeTrack } from './testing/fakeLivekit';
import type { VoiceParticipant } from './voiceTypes';

const anna: VoiceParticipant = {
  identity: 'u-anna',
  name: 'anna',
  isSpeaking: false,
  isMicrophoneEnabled: true,
  isCameraEnabled: false,
  isScreenShareEnabled: false,
  isLocal: false,
};

function tile(props: Partial<ParticipantTileProps> = {}) {
  const onStreamVolume = vi.fn();
  const onToggleFullscreen = vi.fn();
  render(
    <ParticipantTile
      participant={anna}
      user={null}
      cameraTrack={null}
      screenTrack={null}
      isOwn={false}
      fullscreen={false}
      onToggleFullscreen={onToggleFullscreen}
      onUserVolume={() => undefined}
      onStreamVolume={onStreamVolume}
      screenAudioEnabled={false}
      {...props}
    />,
  );
  return { onStreamVolume, onToggleFullscreen, tile: screen.getByTestId('voice-tile') };
}

const videoOf = (testId: string) => screen.getByTestId(testId).querySelector('video') as HTMLVideoElement;

beforeEach(() => {
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
});

describe('participant tile', () => {
  it('shows the screen whole, with the camera in the corner', () => {
    const camera = fakeTrack('video');
    const shared = fakeTrack('video');
    tile({ cameraTrack: camera, screenTrack: shared });
    expect(videoOf('voice-screen-video').style.objectFit).toBe('contain');
    expect(shared.attached).toEqual([videoOf('voice-screen-video')]);
    expect(screen.getByTestId('voice-camera-pip')).toHaveClass('vr-pip');
    expect(videoOf('voice-camera-pip').style.objectFit).toBe('cover');
    expect(camera.attached).toEqual([videoOf('voice-camera-pip')]);
    expect(screen.queryByTestId('voice-camera-video')).toBeNull();
    expect(screen.getByText('🖥️')).toBeInTheDocument();
    expect(screen.queryByText('A')).toBeNull();
  });

  it('shows the camera filling the tile, and the avatar without video', () => {
    const camera = fakeTrack('video');
    tile({ cameraTrack: camera });
    expect(videoOf('voice-camera-video').style.objectFit).toBe('cover');
    expect(screen.queryByTestId('voice-camera-pip')).toBeNull();
    expect(screen.queryByText('🖥️')).toBeNull();
  });

  it('shows the first letter without video and avatar', () => {
    tile();
    expect(screen.getByText('A')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Stream-Statistik' })).toBeNull();
  });

  it.each([
    ['a shown screen with its audio', { screenTrack: fakeTrack('video'), screenAudioEnabled: true }, true],
    ['a screen without audio', { screenTrack: fakeTrack('video'), screenAudioEnabled: false }, false],
    ['audio without a shown screen', { cameraTrack: fakeTrack('video'), screenAudioEnabled: true }, false],
    ['the user’s own screen', { screenTrack: fakeTrack('video'), screenAudioEnabled: true, isOwn: true }, false],
  ])('offers the stream volume for %s only when it applies', (_, props, offered) => {
    tile(props);
    expect(screen.queryByLabelText('Stream-Lautstärke') !== null).toBe(offered);
  });

  it('sets the stream volume from its slider', () => {
    const { onStreamVolume } = tile({ screenTrack: fakeTrack('video'), screenAudioEnabled: true });
    const slider = screen.getByLabelText('Stream-Lautstärke');
    expect(slider).toHaveValue('100');
    expect(slider.closest('label')).toHaveTextContent('🖥️🔊');
    expect(slider.closest('label')).toHaveAttribute('title', 'Stream-Lautstärke');
    fireEvent.change(slider, { target: { value: '40' } });
    expect(onStreamVolume).toHaveBeenLastCalledWith(40);
  });

  it('toggles full window from its button', async () => {
    const { onToggleFullscreen } = tile();
    await userEvent.click(screen.getByRole('button', { name: 'Vollbild' }));
    expect(onToggleFullscreen).toHaveBeenCalledTimes(1);
  });

  it('shows the stream’s statistics only when asked to', async () => {
    const shared = fakeTrack('video');
    shared.stats.push({
      type: 'inbound-rtp',
      kind: 'video',
      frameWidth: 2560,
      frameHeight: 1440,
      framesPerSecond: 60,
      bytesReceived: 100,
      timestamp: 1,
    });
    tile({ screenTrack: shared });
    expect(screen.queryByTestId('voice-stream-stats')).toBeNull();
    const button = screen.getByRole('button', { name: 'Stream-Statistik' });
    await userEvent.click(button);
    expect(button).toHaveAttribute('aria-pressed', 'true');
    expect(await screen.findByText('2560x1440 · 60 fps · ? kbps')).toBeInTheDocument();
    await userEvent.click(button);
    expect(screen.queryByTestId('voice-stream-stats')).toBeNull();
  });

  it('is drawn full window', () => {
    const { tile: frame } = tile({ fullscreen: true });
    expect(frame).toHaveClass('vr-tile', 'fullscreen');
    expect(within(frame).getByRole('button', { name: 'Vollbild beenden' })).toBeInTheDocument();
  });

  it('draws the full-window icon as an inline picture, no character a font might lack', () => {
    tile();
    const button = screen.getByRole('button', { name: 'Vollbild' });
    expect(button).toHaveAttribute('title', 'Vollbild');
    expect(button.textContent).toBe('');
    const icon = button.querySelector('svg');
    expect(icon).toHaveAttribute('aria-hidden', 'true');
    expect(icon?.querySelector('path')?.getAttribute('d')).toBeTruthy();
  });

  it.each([
    ['Mikrofon-Lautstärke', {}],
    ['Stream-Lautstärke', { screenTrack: fakeTrack('video'), screenAudioEnabled: true }],
  ])('the %s slider shows its percentage and follows the drag', (label, props) => {
    tile(props);
    const slider = screen.getByLabelText(label);
    const value = () => slider.closest('label')?.querySelector('output');
    expect(value()).toHaveTextContent('100 %');
    fireEvent.change(slider, { target: { value: '80' } });
    expect(value()).toHaveTextContent('80 %');
    expect(slider).toHaveValue('80');
    fireEvent.change(slider, { target: { value: '0' } });
    expect(value()).toHaveTextContent('0 %');
  });

  it('as a native share’s tile, names the sharer’s screen and offers only the stream volume', () => {
    const { onStreamVolume, tile: frame } = tile({
      participant: { ...anna, identity: 'u-anna-screen', isMicrophoneEnabled: false },
      screenTrack: fakeTrack('video'),
      screenOf: 'anna',
    });
    expect(frame).toHaveClass('vr-tile-screen');
    expect(frame).toHaveTextContent('Bildschirm von anna');
    expect(within(frame).queryByTitle('Stumm')).toBeNull();
    expect(within(frame).queryByLabelText('Mikrofon-Lautstärke')).toBeNull();
    fireEvent.change(within(frame).getByLabelText('Stream-Lautstärke'), { target: { value: '150' } });
    expect(onStreamVolume).toHaveBeenLastCalledWith(150);
    expect(within(frame).getByText('150 %')).toBeInTheDocument();
  });
});
