// Short synthesised sounds of the UI and the mention beep. Every sound is made of sine tones in one
// audio context of the page, created on first use and kept for the rest of the run.
import { sessionStore } from './sessionStore';

export type SoundName = 'message' | 'dm' | 'join' | 'leave' | 'notification' | 'streamStart' | 'streamStop';

export interface Tone {
  /** Start after the sound began, in ms. */
  offsetMs: number;
  frequency: number;
  /** Seconds. */
  length: number;
  volume: number;
}

export const SOUND_TONES: Readonly<Record<SoundName, readonly Tone[]>> = {
  message: [
    { offsetMs: 0, frequency: 880, length: 0.1, volume: 0.15 },
    { offsetMs: 80, frequency: 1100, length: 0.1, volume: 0.1 },
  ],
  dm: [
    { offsetMs: 0, frequency: 660, length: 0.15, volume: 0.2 },
    { offsetMs: 100, frequency: 880, length: 0.15, volume: 0.2 },
    { offsetMs: 200, frequency: 1100, length: 0.2, volume: 0.15 },
  ],
  join: [
    { offsetMs: 0, frequency: 660, length: 0.1, volume: 0.15 },
    { offsetMs: 100, frequency: 880, length: 0.15, volume: 0.15 },
  ],
  leave: [
    { offsetMs: 0, frequency: 880, length: 0.1, volume: 0.15 },
    { offsetMs: 100, frequency: 660, length: 0.15, volume: 0.15 },
  ],
  notification: [{ offsetMs: 0, frequency: 1000, length: 0.2, volume: 0.2 }],
  streamStart: [
    { offsetMs: 0, frequency: 523, length: 0.1, volume: 0.2 },
    { offsetMs: 100, frequency: 784, length: 0.15, volume: 0.2 },
  ],
  streamStop: [
    { offsetMs: 0, frequency: 784, length: 0.1, volume: 0.2 },
    { offsetMs: 100, frequency: 523, length: 0.15, volume: 0.2 },
  ],
};

/** The part of the Web Audio context the sounds use. */
export type ToneContext = Pick<AudioContext, 'currentTime' | 'destination' | 'createOscillator' | 'createGain'>;

export interface SoundDeps {
  /** The page's audio context; null or a throw when the page cannot make sound. */
  createContext: () => ToneContext | null;
  /** Whether the user is in do-not-disturb. */
  isDoNotDisturb: () => boolean;
  schedule: (run: () => void, delayMs: number) => void;
}

export type SoundPlayer = Readonly<Record<SoundName, () => void>> & {
  /** The mention beep, governed by do-not-disturb only, which its callers test. */
  playMentionBeep: () => void;
  /** "Benachrichtigungston": on at every start; off silences the sounds but not the beep. */
  setSoundGate: (on: boolean) => void;
  soundGate: () => boolean;
};

export function createSoundPlayer(deps: SoundDeps): SoundPlayer {
  let context: ToneContext | null = null;
  let gate = true;

  function audio(): ToneContext | null {
    if (context) return context;
    try {
      context = deps.createContext();
    } catch {
      context = null;
    }
    return context;
  }

  function tone(ctx: ToneContext, { frequency, length, volume }: Tone): void {
    const oscillator = ctx.createOscillator();
    const gain = ctx.createGain();
    const start = ctx.currentTime;
    oscillator.type = 'sine';
    oscillator.frequency.setValueAtTime(frequency, start);
    gain.gain.setValueAtTime(0, start);
    gain.gain.linearRampToValueAtTime(volume, start + 0.01);
    gain.gain.linearRampToValueAtTime(0, start + length);
    oscillator.connect(gain);
    gain.connect(ctx.destination);
    oscillator.start(start);
    oscillator.stop(start + length);
  }

  function safely(run: () => void): void {
    try {
      run();
    } catch {
      // No audio output or a refused context: sounds fail without a word.
    }
  }

  function play(name: SoundName): void {
    // Tested once, when the sound starts; its later tones follow regardless.
    if (!gate || deps.isDoNotDisturb()) return;
    const ctx = audio();
    if (!ctx) return;
    for (const entry of SOUND_TONES[name]) {
      if (entry.offsetMs === 0) safely(() => tone(ctx, entry));
      else deps.schedule(() => safely(() => tone(ctx, entry)), entry.offsetMs);
    }
  }

  function playMentionBeep(): void {
    const ctx = audio();
    if (!ctx) return;
    safely(() => {
      const oscillator = ctx.createOscillator();
      const gain = ctx.createGain();
      const start = ctx.currentTime;
      oscillator.type = 'sine';
      oscillator.frequency.setValueAtTime(880, start);
      oscillator.frequency.exponentialRampToValueAtTime(440, start + 0.1);
      gain.gain.setValueAtTime(0.3, start);
      gain.gain.exponentialRampToValueAtTime(0.001, start + 0.3);
      oscillator.connect(gain);
      gain.connect(ctx.destination);
      oscillator.start(start);
      oscillator.stop(start + 0.3);
    });
  }

  const names = Object.keys(SOUND_TONES) as SoundName[];
  const players = Object.fromEntries(names.map((name) => [name, () => play(name)])) as Record<SoundName, () => void>;
  return {
    ...players,
    playMentionBeep,
    setSoundGate: (on) => {
      gate = on;
    },
    soundGate: () => gate,
  };
}

/** Do-not-disturb: the signed-in user's presence is "dnd". */
export function isDoNotDisturb(): boolean {
  return sessionStore.getState().user?.status === 'dnd';
}

export const sounds = createSoundPlayer({
  createContext: () => (typeof AudioContext === 'undefined' ? null : new AudioContext()),
  isDoNotDisturb,
  schedule: (run, delayMs) => void setTimeout(run, delayMs),
});

export const playMentionBeep = sounds.playMentionBeep;
