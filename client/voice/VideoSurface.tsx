// A camera or screen track on the page: a video element of its own for each track, built afresh
// whenever the track changes and released when it goes.
import { useEffect, useRef } from 'react';
import type { MediaTrackLike } from './voiceTypes';

export type VideoFit = 'cover' | 'contain';

/** A refused start (autoplay rules, an element not ready yet) is tried once more after this long. */
export const PLAY_RETRY_MS = 400;

export interface VideoSurfaceProps {
  track: MediaTrackLike | null;
  /** The user's own track plays muted. */
  isOwn: boolean;
  fit?: VideoFit;
  className?: string;
  testId?: string;
}

function play(video: HTMLVideoElement): void {
  try {
    void video.play()?.catch(() => undefined);
  } catch {
    // An element that cannot play at all shows nothing; there is nothing to tell the user.
  }
}

export function VideoSurface({ track, isOwn, fit = 'cover', className, testId }: VideoSurfaceProps) {
  const container = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const box = container.current;
    if (!box) return;
    if (!track) {
      box.replaceChildren();
      return;
    }
    const video = document.createElement('video');
    video.autoplay = true;
    video.playsInline = true;
    video.muted = isOwn;
    video.className = 'vr-video';
    video.style.objectFit = fit;
    track.attach(video);
    box.replaceChildren(video);
    play(video);
    const retry = setTimeout(() => play(video), PLAY_RETRY_MS);
    return () => {
      clearTimeout(retry);
      try {
        track.detach(video);
      } catch {
        // A track the kit has already released needs no detaching.
      }
      video.srcObject = null;
      video.remove();
      box.replaceChildren();
    };
  }, [track, isOwn, fit]);

  return <div ref={container} className={`vr-video-surface${className ? ` ${className}` : ''}`} data-testid={testId} />;
}
