// The page's microphones and cameras, for the device choices of the stream settings.

export interface DeviceEntry {
  deviceId: string;
  label: string;
}

export interface DeviceLists {
  microphones: DeviceEntry[];
  cameras: DeviceEntry[];
}

export const NO_DEVICES: DeviceLists = { microphones: [], cameras: [] };

/** Lists the devices; any failure leaves both lists empty. */
export async function listDevices(devices: Pick<MediaDevices, 'enumerateDevices'> | undefined): Promise<DeviceLists> {
  try {
    const all = (await devices?.enumerateDevices()) ?? [];
    const entries = (kind: MediaDeviceKind) =>
      all.filter((device) => device.kind === kind).map(({ deviceId, label }) => ({ deviceId, label }));
    return { microphones: entries('audioinput'), cameras: entries('videoinput') };
  } catch {
    return NO_DEVICES;
  }
}

/** A device without a label is named by its kind and the start of its id. */
export function deviceLabel(device: DeviceEntry, kindName: 'Mikrofon' | 'Kamera'): string {
  return device.label || `${kindName} ${device.deviceId.slice(0, 8)}`;
}
