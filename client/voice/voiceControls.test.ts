import { expect, it } from 'vitest';
import { toggleDeafen, toggleMute, type VoiceSwitches } from './voiceControls';

/** Switches that record each call and only apply it once the previous one has finished. */
function switches(muted: boolean, deafened: boolean) {
  const calls: string[] = [];
  const state = { muted, deafened };
  let busy = false;
  const step = async (name: string, apply: () => void) => {
    if (busy) calls.push('overlap');
    busy = true;
    await new Promise((resolve) => setTimeout(resolve, 1));
    apply();
    calls.push(name);
    busy = false;
  };
  const session: VoiceSwitches = {
    getState: () => ({ ...state }),
    setMuted: (value) => step(`mute ${value}`, () => (state.muted = value)),
    setDeafened: (value) => step(`deafen ${value}`, () => (state.deafened = value)),
  };
  return { session, calls, state };
}

it.each([
  ['mute button, live', false, false, toggleMute, ['mute true'], { muted: true, deafened: false }],
  ['mute button, muted', true, false, toggleMute, ['mute false'], { muted: false, deafened: false }],
  [
    'mute button while deafened undeafens first',
    true,
    true,
    toggleMute,
    ['deafen false', 'mute false'],
    { muted: false, deafened: false },
  ],
  [
    'deafen button deafens and mutes',
    false,
    false,
    toggleDeafen,
    ['deafen true', 'mute true'],
    { muted: true, deafened: true },
  ],
  [
    'undeafening unmutes, also when muted before deafening',
    true,
    true,
    toggleDeafen,
    ['deafen false', 'mute false'],
    { muted: false, deafened: false },
  ],
] as const)('%s', async (_name, muted, deafened, toggle, expected, after) => {
  const { session, calls, state } = switches(muted, deafened);
  await toggle(session);
  expect(calls).toEqual(expected);
  expect(state).toEqual(after);
});

it('deafening while muted and then undeafening leaves the user unmuted', async () => {
  const { session, state } = switches(false, false);
  await toggleMute(session);
  await toggleDeafen(session);
  await toggleDeafen(session);
  expect(state).toEqual({ muted: false, deafened: false });
});
