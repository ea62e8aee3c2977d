import type { GatewayEventMap } from '../../core/gatewayEvents';

/** The window events the shell reacts to. */
export const SHELL_EVENTS = [
  'automod_blocked',
  'timeout_active',
  'user_updated',
  'channel_updated',
  'refresh_members',
  'member_role_updated',
  'voice_join_error',
  'removed_from_server',
  'channel_created',
  'category_created',
  'category_updated',
  'category_deleted',
  'channel_deleted',
  'channels_reordered',
  'categories_reordered',
  'server_updated',
  'dm_received',
  'dm_error',
  'message_error',
  'connection_refused',
] as const satisfies readonly (keyof GatewayEventMap)[];
export type ShellEvent = (typeof SHELL_EVENTS)[number];
