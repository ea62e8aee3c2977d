// The statistics of a shown stream, read once a second while the overlay is open.
import { useEffect, useState } from 'react';
import { videoStatsLine, videoStatsSample, type VideoStatsSample } from './videoStats';
import type { MediaTrackLike } from './voiceTypes';

export const STATS_REFRESH_MS = 1000;

export function StreamStatsOverlay({ track }: { track: MediaTrackLike }) {
  const [line, setLine] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    let previous: VideoStatsSample | null = null;
    const read = async () => {
      const report = await track.getRTCStatsReport().catch(() => undefined);
      const sample = report && live ? videoStatsSample(report) : null;
      if (!sample) return;
      setLine(videoStatsLine(previous, sample));
      previous = sample;
    };
    void read();
    const timer = setInterval(() => void read(), STATS_REFRESH_MS);
    return () => {
      live = false;
      clearInterval(timer);
      setLine(null);
    };
  }, [track]);

  return (
    <div className="vr-stats" data-testid="voice-stream-stats">
      {line ?? '…'}
    </div>
  );
}
