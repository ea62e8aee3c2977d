import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createSoundPlayer, SOUND_TONES, type SoundName } from './sounds';
import { createFakeToneContext } from './testing/fakeAudio';

let audio: ReturnType<typeof createFakeToneContext>;
let dnd: boolean;
let createContext: ReturnType<typeof vi.fn>;

function player() {
  createContext = vi.fn(() => audio.context);
  return createSoundPlayer({
    createContext: createContext as () => typeof audio.context,
    isDoNotDisturb: () => dnd,
    schedule: (run, delayMs) => void setTimeout(run, delayMs),
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  audio = createFakeToneContext();
  dnd = false;
  return () => vi.useRealTimers();
});

describe('sounds', () => {
  it.each(Object.keys(SOUND_TONES) as SoundName[])('%s plays its tones at their offsets', (name) => {
    const sounds = player();
    sounds[name]();
    vi.advanceTimersByTime(1000);

    const expected = SOUND_TONES[name];
    expect(audio.tones.map((tone) => tone.frequency)).toEqual(expected.map((tone) => tone.frequency));
    for (const [index, tone] of audio.tones.entries()) {
      const { length, volume } = expected[index]!;
      expect(tone.gain).toEqual([
        ['set', 0, 0],
        ['linear', volume, 0.01],
        ['linear', 0, length],
      ]);
      expect(tone.stoppedAt).toBe(length);
    }
  });

  it('the message sound: 880 Hz at once, 1100 Hz only after 80 ms', () => {
    const sounds = player();
    sounds.message();
    expect(audio.tones.map((tone) => tone.frequency)).toEqual([880]);
    vi.advanceTimersByTime(79);
    expect(audio.tones).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(audio.tones.map((tone) => tone.frequency)).toEqual([880, 1100]);
  });

  it('one audio context for the whole run, created on first use', () => {
    const sounds = player();
    expect(createContext).not.toHaveBeenCalled();
    sounds.join();
    sounds.leave();
    sounds.playMentionBeep();
    expect(createContext).toHaveBeenCalledTimes(1);
  });

  it.each([
    { gate: false, dndOn: false },
    { gate: true, dndOn: true },
  ])('gate $gate and do-not-disturb $dndOn: no sound', ({ gate, dndOn }) => {
    const sounds = player();
    sounds.setSoundGate(gate);
    dnd = dndOn;
    sounds.dm();
    sounds.notification();
    vi.advanceTimersByTime(1000);
    expect(audio.tones).toEqual([]);
  });

  it('gate and do-not-disturb are tested when a sound starts; its later tones follow', () => {
    const sounds = player();
    sounds.dm();
    sounds.setSoundGate(false);
    vi.advanceTimersByTime(1000);
    expect(audio.tones.map((tone) => tone.frequency)).toEqual([660, 880, 1100]);
  });

  it('the beep falls from 880 to 440 Hz and fades out in 0.3 s, with the sound gate off', () => {
    const sounds = player();
    sounds.setSoundGate(false);
    sounds.playMentionBeep();
    expect(audio.tones).toEqual([
      {
        startedAt: 0,
        frequency: 880,
        frequencyTo: 440,
        gain: [
          ['set', 0.3, 0],
          ['exponential', 0.001, 0.3],
        ],
        stoppedAt: 0.3,
      },
    ]);
  });

  it('a page that cannot make sound stays silent without failing', () => {
    const sounds = createSoundPlayer({
      createContext: () => {
        throw new Error('refused');
      },
      isDoNotDisturb: () => false,
      schedule: (run) => run(),
    });
    expect(() => {
      sounds.message();
      sounds.playMentionBeep();
    }).not.toThrow();
  });
});
