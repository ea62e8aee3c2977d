import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeTrack } from './testing/fakeLivekit';
import { PLAY_RETRY_MS, VideoSurface } from './VideoSurface';

let plays: HTMLMediaElement[];

beforeEach(() => {
  plays = [];
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(function (this: HTMLMediaElement) {
    plays.push(this);
    return Promise.reject(new DOMException('autoplay refused', 'NotAllowedError'));
  });
  vi.useFakeTimers();
});

afterEach(() => vi.useRealTimers());

const videoIn = () => screen.getByTestId('surface').querySelector('video');

describe('VideoSurface', () => {
  it.each([
    [true, 'contain' as const],
    [false, 'cover' as const],
  ])('attaches the track to a fresh element (own: %s, fit %s)', (isOwn, fit) => {
    const track = fakeTrack('video');
    render(<VideoSurface track={track} isOwn={isOwn} fit={fit} testId="surface" />);
    const video = videoIn() as HTMLVideoElement;
    expect(track.attached).toEqual([video]);
    expect(video.autoplay).toBe(true);
    expect(video.playsInline).toBe(true);
    expect(video.muted).toBe(isOwn);
    expect(video.style.objectFit).toBe(fit);
  });

  it('fits "cover" unless told otherwise', () => {
    render(<VideoSurface track={fakeTrack('video')} isOwn={false} testId="surface" />);
    expect((videoIn() as HTMLVideoElement).style.objectFit).toBe('cover');
  });

  it('tries a refused start once more after 400 ms', async () => {
    render(<VideoSurface track={fakeTrack('video')} isOwn={false} testId="surface" />);
    const video = videoIn();
    expect(plays).toEqual([video]);
    await act(() => vi.advanceTimersByTimeAsync(PLAY_RETRY_MS - 1));
    expect(plays).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(plays).toEqual([video, video]);
    await act(() => vi.advanceTimersByTimeAsync(10 * PLAY_RETRY_MS));
    expect(plays).toHaveLength(2);
  });

  it('builds a new element for a new track and releases the old one', async () => {
    const first = fakeTrack('video');
    const second = fakeTrack('video');
    const view = render(<VideoSurface track={first} isOwn={false} testId="surface" />);
    const old = videoIn();
    view.rerender(<VideoSurface track={second} isOwn={false} testId="surface" />);
    const fresh = videoIn();
    expect(fresh).not.toBe(old);
    expect(first.attached).toEqual([]);
    expect(second.attached).toEqual([fresh]);
    expect(old?.isConnected).toBe(false);
    expect(screen.getByTestId('surface').querySelectorAll('video')).toHaveLength(1);
    // The old element's second attempt was cancelled with it.
    await act(() => vi.advanceTimersByTimeAsync(PLAY_RETRY_MS));
    expect(plays.filter((element) => element === old)).toHaveLength(1);
  });

  it('empties itself without a track and on unmount, even when detaching fails', () => {
    const track = fakeTrack('video');
    track.detach = () => {
      throw new Error('already released');
    };
    const view = render(<VideoSurface track={track} isOwn={false} testId="surface" />);
    const video = videoIn() as HTMLVideoElement;
    view.rerender(<VideoSurface track={null} isOwn={false} testId="surface" />);
    expect(screen.getByTestId('surface')).toBeEmptyDOMElement();
    expect(video.srcObject).toBeNull();

    const other = fakeTrack('video');
    view.rerender(<VideoSurface track={other} isOwn={false} testId="surface" />);
    view.unmount();
    expect(other.attached).toEqual([]);
  });
});
