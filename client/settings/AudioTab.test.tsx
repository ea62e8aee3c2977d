import { fireEvent, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, vi } from 'vitest';
import { AudioTab } from './AudioTab';
import { LayoutTab } from './LayoutTab';
import { fakeRoutes, ME, openSettings, signOut } from './testing/settingsHarness';

let restore = () => {};

afterEach(() => {
  restore();
  signOut();
  vi.unstubAllGlobals();
});

function stubDevices(getUserMedia: () => Promise<unknown>) {
  const devices = [
    { kind: 'audioinput', deviceId: 'mic-0123456789', label: 'Headset' },
    { kind: 'audioinput', deviceId: 'abcdefghijkl', label: '' },
    { kind: 'videoinput', deviceId: 'cam-1', label: 'Kamera' },
    { kind: 'audiooutput', deviceId: 'spk-9876543210', label: '' },
  ];
  vi.stubGlobal('navigator', {
    ...navigator,
    mediaDevices: { getUserMedia: vi.fn(getUserMedia), enumerateDevices: vi.fn(() => Promise.resolve(devices)) },
  });
}

async function openAudio() {
  ({ restore } = fakeRoutes({ 'GET /users/me': { status: 200, data: ME } }));
  await openSettings({ audio: AudioTab, layout: LayoutTab });
}

const options = (name: string) =>
  within(screen.getByRole('combobox', { name }))
    .getAllByRole('option')
    .map((option) => option.textContent);

it('lists microphones and speakers, with a name made from the id where the label is empty', async () => {
  stubDevices(() => Promise.resolve({}));
  await openAudio();
  expect(options('Eingabegerät (Mikrofon)')).toEqual(['Standard', 'Headset', 'Mikrofon abcdefgh']);
  expect(options('Ausgabegerät (Lautsprecher)')).toEqual(['Standard', 'Lautsprecher spk-9876']);
});

it('offers only "Standard" when the microphone is refused', async () => {
  stubDevices(() => Promise.reject(new DOMException('nein', 'NotAllowedError')));
  await openAudio();
  expect(options('Eingabegerät (Mikrofon)')).toEqual(['Standard']);
  expect(options('Ausgabegerät (Lautsprecher)')).toEqual(['Standard']);
});

it('keeps choices and volumes while the dialog is open', async () => {
  stubDevices(() => Promise.resolve({}));
  await openAudio();
  expect(screen.getByText('Ausgabelautstärke: 100%')).toBeInTheDocument();
  await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Eingabegerät (Mikrofon)' }), 'Headset');
  fireEvent.change(screen.getByRole('slider', { name: 'Eingabelautstärke' }), { target: { value: '60' } });

  await userEvent.click(screen.getByRole('tab', { name: '🗂️ Layout' }));
  await userEvent.click(screen.getByRole('tab', { name: '🎤 Audio' }));

  expect(screen.getByRole('combobox', { name: 'Eingabegerät (Mikrofon)' })).toHaveValue('mic-0123456789');
  expect(screen.getByText('Eingabelautstärke: 60%')).toBeInTheDocument();
  expect(screen.getAllByText('AN')).toHaveLength(3);
});
