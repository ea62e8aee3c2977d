// The fixed choices of the profile and activity tabs.
import type { ActivityType, PresenceStatus } from '../core/records';
import type { StatusExpiry } from './settingsRequests';

export const PRESENCE_CHOICES: readonly { value: PresenceStatus; label: string; colour: string }[] = [
  { value: 'online', label: 'Online', colour: '#22c55e' },
  { value: 'idle', label: 'Abwesend', colour: '#f59e0b' },
  { value: 'dnd', label: 'Nicht stören', colour: '#ef4444' },
  { value: 'offline', label: 'Unsichtbar', colour: '#6b7280' },
];

export const PROFILE_SWATCHES = [
  '#8b5cf6',
  '#3b82f6',
  '#10b981',
  '#f59e0b',
  '#ef4444',
  '#ec4899',
  '#06b6d4',
  '#f97316',
] as const;

/** What the colour input shows while no profile colour is set. */
export const UNSET_PROFILE_COLOUR = '#8b5cf6';

export type ExpiryChoice = 'never' | StatusExpiry;

export const STATUS_EXPIRIES: readonly { value: ExpiryChoice; label: string }[] = [
  { value: 'never', label: 'Nie löschen' },
  { value: '30m', label: '30 Minuten' },
  { value: '1h', label: '1 Stunde' },
  { value: '4h', label: '4 Stunden' },
  { value: '24h', label: '24 Stunden' },
];

export const ACTIVITY_KINDS: readonly { value: ActivityType; label: string }[] = [
  { value: 'playing', label: '🎮 Spielt' },
  { value: 'watching', label: '👀 Schaut' },
  { value: 'listening', label: '🎵 Hört' },
  { value: 'streaming', label: '📡 Streamt' },
];
