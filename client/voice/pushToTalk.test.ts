import { describe, expect, it } from 'vitest';
import { createPushToTalk } from './pushToTalk';

function key(code: string, target: EventTarget | null = document.body) {
  let prevented = false;
  return {
    code,
    target,
    preventDefault: () => void (prevented = true),
    get prevented() {
      return prevented;
    },
  };
}

function setUp(enabled = true) {
  const calls: boolean[] = [];
  const ptt = createPushToTalk((muted) => calls.push(muted));
  if (enabled) ptt.setEnabled(true);
  return { ptt, calls };
}

describe('push-to-talk', () => {
  it('mutes at once when switched on, and leaves the mute state alone when switched off', () => {
    const { ptt, calls } = setUp();
    expect(calls).toEqual([true]);
    ptt.setEnabled(false);
    expect(calls).toEqual([true]);
  });

  it('opens the microphone while Space is held and mutes when it comes up; repeats do nothing', () => {
    const { ptt, calls } = setUp();
    const down = key('Space');
    ptt.keyDown(down);
    ptt.keyDown(key('Space'));
    ptt.keyDown(key('Space'));
    expect(down.prevented).toBe(true);
    expect(ptt.held).toBe(true);
    ptt.keyUp(key('Space'));
    expect(calls).toEqual([true, false, true]);
    expect(ptt.held).toBe(false);
  });

  it.each([
    ['another key', key('KeyA'), false],
    ['Space in a text field', key('Space', document.createElement('input')), false],
    ['Space in a text area', key('Space', document.createElement('textarea')), false],
    ['Space on a button', key('Space', document.createElement('button')), true],
    ['Space on a range slider', key('Space', Object.assign(document.createElement('input'), { type: 'range' })), true],
  ])('%s', (_name, event, talks) => {
    const { ptt, calls } = setUp();
    ptt.keyDown(event);
    expect(calls).toEqual(talks ? [true, false] : [true]);
    expect(event.prevented).toBe(talks);
  });

  it('does nothing while it is off', () => {
    const { ptt, calls } = setUp(false);
    const down = key('Space');
    ptt.keyDown(down);
    ptt.keyUp(key('Space'));
    ptt.release();
    expect(calls).toEqual([]);
    expect(down.prevented).toBe(false);
  });

  it('mutes again when the window loses the key it held, and only then', () => {
    const { ptt, calls } = setUp();
    ptt.release();
    expect(calls).toEqual([true]);
    ptt.keyDown(key('Space'));
    ptt.release();
    expect(calls).toEqual([true, false, true]);
    // The key coming up later, back in the window, changes nothing more.
    ptt.keyUp(key('Space'));
    expect(calls).toEqual([true, false, true]);
    ptt.keyDown(key('Space'));
    expect(calls).toEqual([true, false, true, false]);
  });
});
