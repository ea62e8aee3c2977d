// One console line per outgoing video layer of a screen share, read from the sender's statistics: what
// the encoder makes of the capture, and over which path it leaves.

export type StatsEntry = Record<string, unknown>;

export interface StatsLike {
  forEach(callback: (entry: StatsEntry) => void): void;
}

function entriesOf(report: StatsLike): StatsEntry[] {
  const entries: StatsEntry[] = [];
  report.forEach((entry) => entries.push(entry));
  return entries;
}

const num = (value: unknown): number | undefined =>
  typeof value === 'number' && Number.isFinite(value) ? value : undefined;
const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

interface PathFacts {
  rtt: string;
  bandwidth: string;
  path: string;
}

function pathFacts(entries: StatsEntry[]): PathFacts {
  const pair = entries
    .filter((entry) => entry.type === 'candidate-pair' && (entry.selected || entry.nominated))
    .filter((entry) => entry.state === 'succeeded')
    .at(-1);
  if (!pair) return { rtt: '?', bandwidth: '?', path: '?' };
  const candidateType = (id: unknown) =>
    text(entries.find((entry) => entry.id === id && entry.id !== undefined)?.candidateType) ?? '?';
  const rtt = num(pair.currentRoundTripTime);
  const outgoing = num(pair.availableOutgoingBitrate);
  return {
    rtt: rtt === undefined ? '?' : String(Math.round(rtt * 1000)),
    bandwidth: outgoing ? String(Math.round(outgoing / 1000)) : '?',
    path: `${candidateType(pair.localCandidateId)} -> ${candidateType(pair.remoteCandidateId)}`,
  };
}

function orUnknown(value: unknown): string {
  return typeof value === 'number' || typeof value === 'string' ? String(value) : '?';
}

/** The "[StreamDiag]" lines of one statistics report, one per outgoing video stream. */
export function streamDiagLines(report: StatsLike): string[] {
  const entries = entriesOf(report);
  const { rtt, bandwidth, path } = pathFacts(entries);
  return entries
    .filter((entry) => entry.type === 'outbound-rtp' && entry.kind === 'video')
    .map((out) => {
      const target = num(out.targetBitrate);
      return (
        `[StreamDiag] encoder=${text(out.encoderImplementation) ?? '?'}` +
        ` limitiert=${text(out.qualityLimitationReason) ?? 'none'}` +
        ` fps=${orUnknown(out.framesPerSecond)}` +
        ` res=${orUnknown(out.frameWidth)}x${orUnknown(out.frameHeight)}` +
        ` bitrate=${target === undefined ? '?' : Math.round(target / 1000)}` +
        `kbps verlust=${orUnknown(out.packetsLost)}` +
        ` nack=${orUnknown(out.nackCount)}` +
        ` rtt=${rtt}ms bandbreite=${bandwidth}kbps weg=${path}`
      );
    });
}
