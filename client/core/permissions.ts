// The permission bits of a role's `permissions` and of an overwrite's `allow` and `deny`.

export const Permission = {
  SEE_CHANNELS: 1,
  SEND_MESSAGES: 2,
  MANAGE_MESSAGES: 4,
  KICK_MEMBERS: 8,
  BAN_MEMBERS: 16,
  MANAGE_CHANNELS: 32,
  MANAGE_ROLES: 64,
  ADMINISTRATOR: 128,
  IGNORE_VOICE_LIMIT: 256,
} as const;

export type PermissionName = keyof typeof Permission;
export type PermissionBit = (typeof Permission)[PermissionName];

export interface PermissionInfo {
  bit: PermissionBit;
  name: PermissionName;
  label: string;
  description: string;
}

/** Every bit with its German label and description, from 1 up to 256. */
export const PERMISSION_TABLE: readonly PermissionInfo[] = [
  { bit: 1, name: 'SEE_CHANNELS', label: 'Kanäle sehen', description: 'Kanäle und Nachrichten lesen' },
  { bit: 2, name: 'SEND_MESSAGES', label: 'Nachrichten senden', description: 'In Textkanälen schreiben' },
  { bit: 4, name: 'MANAGE_MESSAGES', label: 'Nachrichten verwalten', description: 'Nachrichten anderer löschen' },
  { bit: 8, name: 'KICK_MEMBERS', label: 'Mitglieder kicken', description: 'User vom Server entfernen' },
  { bit: 16, name: 'BAN_MEMBERS', label: 'Mitglieder bannen', description: 'User vom Server bannen' },
  { bit: 32, name: 'MANAGE_CHANNELS', label: 'Kanäle verwalten', description: 'Kanäle erstellen und löschen' },
  { bit: 64, name: 'MANAGE_ROLES', label: 'Rollen verwalten', description: 'Rollen erstellen und bearbeiten' },
  { bit: 128, name: 'ADMINISTRATOR', label: 'Administrator', description: 'Alle Rechte, überschreibt alles' },
  {
    bit: 256,
    name: 'IGNORE_VOICE_LIMIT',
    label: 'Voice-Limit ignorieren',
    description: 'Kann Voice-Channels auch bei vollem User-Limit betreten',
  },
];

/** The role editor's rows: from 256 down to 1, with label and description. */
export const ROLE_EDITOR_PERMISSIONS: readonly PermissionInfo[] = [...PERMISSION_TABLE].reverse();

/**
 * The overwrite editor's rows: from 1 up to 256 with the label alone. It speaks of one channel, so bit 1
 * reads in the singular there.
 */
export const OVERWRITE_EDITOR_PERMISSIONS: readonly Pick<PermissionInfo, 'bit' | 'name' | 'label'>[] =
  PERMISSION_TABLE.map(({ bit, name, label }) => ({
    bit,
    name,
    label: bit === Permission.SEE_CHANNELS ? 'Kanal sehen' : label,
  }));

/** `permissions` of a new role: see channels and send messages. */
export const NEW_ROLE_PERMISSIONS = Permission.SEE_CHANNELS | Permission.SEND_MESSAGES;

export function hasPermissionBit(bits: number, bit: number): boolean {
  return (bits & bit) === bit;
}

/** The role editor's toggle: clears the bit when it is set, sets it otherwise. */
export function togglePermissionBit(bits: number, bit: number): number {
  return hasPermissionBit(bits, bit) ? bits & ~bit : bits | bit;
}
