import { describe, expect, it } from 'vitest';
import { streamDiagLines, type StatsEntry } from './streamDiag';

const report = (...entries: StatsEntry[]) => new Map(entries.map((entry, index) => [String(index), entry]));

const outbound: StatsEntry = {
  type: 'outbound-rtp',
  kind: 'video',
  encoderImplementation: 'OpenH264',
  qualityLimitationReason: 'bandwidth',
  framesPerSecond: 29,
  frameWidth: 1920,
  frameHeight: 1080,
  targetBitrate: 6_799_600,
  packetsLost: 3,
  nackCount: 12,
};
const local = { type: 'local-candidate', id: 'L1', candidateType: 'host' };
const remote = { type: 'remote-candidate', id: 'R1', candidateType: 'srflx' };
const pair = {
  type: 'candidate-pair',
  localCandidateId: 'L1',
  remoteCandidateId: 'R1',
  selected: true,
  state: 'succeeded',
  currentRoundTripTime: 0.0214,
  availableOutgoingBitrate: 8_500_400,
};

describe('streamDiagLines', () => {
  it.each([
    [
      'a selected pair',
      report(local, remote, pair, outbound),
      '[StreamDiag] encoder=OpenH264 limitiert=bandwidth fps=29 res=1920x1080 bitrate=6800kbps verlust=3 nack=12 rtt=21ms bandbreite=8500kbps weg=host -> srflx',
    ],
    [
      'no succeeded pair',
      report(local, remote, { ...pair, state: 'in-progress' }, outbound),
      '[StreamDiag] encoder=OpenH264 limitiert=bandwidth fps=29 res=1920x1080 bitrate=6800kbps verlust=3 nack=12 rtt=?ms bandbreite=?kbps weg=?',
    ],
    [
      'a nominated pair without bandwidth or candidates',
      report(
        { ...pair, selected: undefined, nominated: true, availableOutgoingBitrate: 0, localCandidateId: 'X' },
        outbound,
      ),
      '[StreamDiag] encoder=OpenH264 limitiert=bandwidth fps=29 res=1920x1080 bitrate=6800kbps verlust=3 nack=12 rtt=21ms bandbreite=?kbps weg=? -> ?',
    ],
    [
      'an encoder that reports little',
      report(local, remote, pair, {
        type: 'outbound-rtp',
        kind: 'video',
        framesPerSecond: 15,
        frameWidth: 640,
        frameHeight: 360,
      }),
      '[StreamDiag] encoder=? limitiert=none fps=15 res=640x360 bitrate=?kbps verlust=? nack=? rtt=21ms bandbreite=8500kbps weg=host -> srflx',
    ],
  ])('with %s', (_, stats, line) => {
    expect(streamDiagLines(stats)).toEqual([line]);
  });

  it('takes the last of several succeeded pairs and writes one line per outgoing video stream', () => {
    const later = { ...pair, currentRoundTripTime: 0.1, localCandidateId: 'L2' };
    const lines = streamDiagLines(
      report(
        local,
        remote,
        { type: 'local-candidate', id: 'L2', candidateType: 'relay' },
        pair,
        later,
        outbound,
        { type: 'outbound-rtp', kind: 'audio' },
        { ...outbound, frameWidth: 960, frameHeight: 540 },
      ),
    );
    expect(lines).toHaveLength(2);
    expect(lines[1]).toContain('res=960x540');
    for (const line of lines) expect(line).toMatch(/rtt=100ms bandbreite=8500kbps weg=relay -> srflx$/);
  });

  it('writes nothing without outgoing video', () => {
    expect(streamDiagLines(report(pair, { type: 'outbound-rtp', kind: 'audio' }))).toEqual([]);
  });
});
