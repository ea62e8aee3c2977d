// The microphones and speakers the audio tab offers. Their names show only after the page was allowed to
// use a microphone, so the listing asks for that first; the stream stays open while the page runs.

export interface AudioDevice {
  deviceId: string;
  label: string;
}

export interface AudioDevices {
  microphones: AudioDevice[];
  speakers: AudioDevice[];
}

export const NO_AUDIO_DEVICES: AudioDevices = { microphones: [], speakers: [] };

type Devices = Pick<MediaDevices, 'getUserMedia' | 'enumerateDevices'>;

/** Every failure, a refused microphone included, gives two empty lists. */
export async function listAudioDevices(devices: Devices | undefined): Promise<AudioDevices> {
  try {
    if (!devices) return NO_AUDIO_DEVICES;
    await devices.getUserMedia({ audio: true });
    const listed = await devices.enumerateDevices();
    const ofKind = (kind: MediaDeviceKind) =>
      listed
        .filter((device) => device.kind === kind)
        .map((device) => ({ deviceId: device.deviceId, label: device.label }));
    return { microphones: ofKind('audioinput'), speakers: ofKind('audiooutput') };
  } catch {
    return NO_AUDIO_DEVICES;
  }
}

/** The device's name, else the fallback word and the first eight characters of its id. */
export function deviceName(device: AudioDevice, fallback: string): string {
  return device.label || `${fallback} ${device.deviceId.slice(0, 8)}`;
}
