import type { ToneContext } from '../sounds';

export interface PlayedTone {
  /** The context time the tone was started at. */
  startedAt: number;
  frequency: number;
  /** The target of a falling frequency (the beep), or null for a steady tone. */
  frequencyTo: number | null;
  /** Gain automation of the tone as [kind, value, time]. */
  gain: [string, number, number][];
  stoppedAt: number | null;
}

/**
 * An audio context stand-in that records every started tone instead of making sound. A tone's gain is
 * the gain node created last before it starts, which is how the player wires them.
 */
export function createFakeToneContext() {
  const tones: PlayedTone[] = [];
  let now = 0;
  let lastGain: [string, number, number][] = [];

  const context = {
    get currentTime() {
      return now;
    },
    destination: {},
    createOscillator() {
      const tone: PlayedTone = { startedAt: -1, frequency: 0, frequencyTo: null, gain: [], stoppedAt: null };
      return {
        type: 'sine',
        frequency: {
          setValueAtTime: (value: number) => void (tone.frequency = value),
          exponentialRampToValueAtTime: (value: number) => void (tone.frequencyTo = value),
        },
        connect: () => undefined,
        start: (at: number) => {
          tone.startedAt = at;
          tone.gain = lastGain;
          tones.push(tone);
        },
        stop: (at: number) => void (tone.stoppedAt = at),
      };
    },
    createGain() {
      const gain: [string, number, number][] = [];
      lastGain = gain;
      return {
        gain: {
          setValueAtTime: (value: number, time: number) => void gain.push(['set', value, time]),
          linearRampToValueAtTime: (value: number, time: number) => void gain.push(['linear', value, time]),
          exponentialRampToValueAtTime: (value: number, time: number) => void gain.push(['exponential', value, time]),
        },
        connect: () => undefined,
      };
    },
  };

  return {
    context: context as unknown as ToneContext,
    tones,
    /** Moves the context clock on, as the page's audio clock would. */
    advance(seconds: number) {
      now += seconds;
    },
  };
}
