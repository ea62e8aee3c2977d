import { describe, expect, it } from 'vitest';
import {
  hasPermissionBit,
  NEW_ROLE_PERMISSIONS,
  OVERWRITE_EDITOR_PERMISSIONS,
  Permission,
  PERMISSION_TABLE,
  ROLE_EDITOR_PERMISSIONS,
  togglePermissionBit,
} from './permissions';

describe('permission table', () => {
  it('holds the nine bits with their German labels and descriptions', () => {
    expect(PERMISSION_TABLE.map(({ bit, name, label, description }) => [bit, name, label, description])).toEqual([
      [1, 'SEE_CHANNELS', 'Kanäle sehen', 'Kanäle und Nachrichten lesen'],
      [2, 'SEND_MESSAGES', 'Nachrichten senden', 'In Textkanälen schreiben'],
      [4, 'MANAGE_MESSAGES', 'Nachrichten verwalten', 'Nachrichten anderer löschen'],
      [8, 'KICK_MEMBERS', 'Mitglieder kicken', 'User vom Server entfernen'],
      [16, 'BAN_MEMBERS', 'Mitglieder bannen', 'User vom Server bannen'],
      [32, 'MANAGE_CHANNELS', 'Kanäle verwalten', 'Kanäle erstellen und löschen'],
      [64, 'MANAGE_ROLES', 'Rollen verwalten', 'Rollen erstellen und bearbeiten'],
      [128, 'ADMINISTRATOR', 'Administrator', 'Alle Rechte, überschreibt alles'],
      [256, 'IGNORE_VOICE_LIMIT', 'Voice-Limit ignorieren', 'Kann Voice-Channels auch bei vollem User-Limit betreten'],
    ]);
    for (const row of PERMISSION_TABLE) expect(Permission[row.name]).toBe(row.bit);
  });

  it('the role editor lists the bits from 256 down to 1', () => {
    expect(ROLE_EDITOR_PERMISSIONS.map((row) => row.bit)).toEqual([256, 128, 64, 32, 16, 8, 4, 2, 1]);
    expect(PERMISSION_TABLE[0]?.bit).toBe(1);
  });

  it('the overwrite editor lists 1 up to 256 and calls bit 1 by its singular', () => {
    expect(OVERWRITE_EDITOR_PERMISSIONS.map((row) => row.bit)).toEqual([1, 2, 4, 8, 16, 32, 64, 128, 256]);
    expect(OVERWRITE_EDITOR_PERMISSIONS[0]).toEqual({ bit: 1, name: 'SEE_CHANNELS', label: 'Kanal sehen' });
    expect(OVERWRITE_EDITOR_PERMISSIONS.slice(1).map((row) => row.label)).toEqual(
      PERMISSION_TABLE.slice(1).map((row) => row.label),
    );
  });

  it('a new role can see channels and send messages', () => {
    expect(NEW_ROLE_PERMISSIONS).toBe(3);
  });
});

describe('hasPermissionBit', () => {
  it.each([
    ['empty set', 0, 128, false],
    ['empty set, lowest bit', 0, 1, false],
    ['bit present alone', 128, 128, true],
    ['bit present among others', 1 | 2 | 128, 128, true],
    ['neighbour bits only', 64 | 256, 128, false],
    ['every bit', 511, 256, true],
    ['new role sees channels', 3, 1, true],
    ['new role is no administrator', 3, 128, false],
  ])('%s', (_name, bits, bit, expected) => {
    expect(hasPermissionBit(bits, bit)).toBe(expected);
  });
});

describe('togglePermissionBit', () => {
  it.each([
    ['sets a missing bit', 3, 128, 131],
    ['clears a present bit', 131, 128, 3],
    ['leaves the other bits alone', 511, 4, 507],
    ['sets a bit in an empty set', 0, 256, 256],
  ])('%s', (_name, bits, bit, expected) => {
    expect(togglePermissionBit(bits, bit)).toBe(expected);
  });

  it('toggling the same bit twice gives back the old value', () => {
    for (const start of [0, 3, 131, 511]) {
      expect(togglePermissionBit(togglePermissionBit(start, Permission.ADMINISTRATOR), Permission.ADMINISTRATOR)).toBe(
        start,
      );
    }
  });
});
