// The small statistics line of a shown stream: size, frame rate and bitrate as the page receives it
// (or, for the user's own stream, as it sends it).
import type { StatsLike } from './streamDiag';

export interface VideoStatsSample {
  width: number | null;
  height: number | null;
  fps: number | null;
  /** Bytes received (or sent) so far, and when the report was taken, in milliseconds. */
  bytes: number;
  timestamp: number;
}

const num = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/**
 * The video stream of a track's report: what a received track takes in ("inbound-rtp") or what the user's
 * own track sends ("outbound-rtp"). A track's report holds only one of the two.
 */
export function videoStatsSample(report: StatsLike): VideoStatsSample | null {
  let sample: VideoStatsSample | null = null;
  report.forEach((entry) => {
    if (entry.kind !== 'video' || (entry.type !== 'inbound-rtp' && entry.type !== 'outbound-rtp')) return;
    const bytes = num(entry.type === 'inbound-rtp' ? entry.bytesReceived : entry.bytesSent) ?? 0;
    // With several layers, the one carrying most shows what arrives.
    if (sample && bytes <= sample.bytes) return;
    sample = {
      width: num(entry.frameWidth),
      height: num(entry.frameHeight),
      fps: num(entry.framesPerSecond),
      bytes,
      timestamp: num(entry.timestamp) ?? 0,
    };
  });
  return sample;
}

/** "1920x1080 · 30 fps · 6.800 kbps"; a part that is not known yet reads "?". */
export function videoStatsLine(previous: VideoStatsSample | null, current: VideoStatsSample): string {
  const size = current.width !== null && current.height !== null ? `${current.width}x${current.height}` : '?';
  const fps = current.fps !== null ? `${Math.round(current.fps)} fps` : '? fps';
  const elapsed = previous ? current.timestamp - previous.timestamp : 0;
  const kbps =
    previous && elapsed > 0 && current.bytes >= previous.bytes
      ? Math.round(((current.bytes - previous.bytes) * 8) / elapsed).toLocaleString('de-DE')
      : '?';
  return `${size} · ${fps} · ${kbps} kbps`;
}
