// One permission bit of a role's overwrite in a channel: granted, withheld or left to the role.
import type { OverwriteBits } from './channelRequests';

export type OverwriteState = 'allow' | 'neutral' | 'deny';

/** What a role without an entry has: every bit neutral. */
export const NEUTRAL_OVERWRITE: OverwriteBits = { allow: 0, deny: 0 };

export function overwriteStateOf(entry: OverwriteBits | undefined, bit: number): OverwriteState {
  const { allow, deny } = entry ?? NEUTRAL_OVERWRITE;
  if ((allow & bit) === bit) return 'allow';
  if ((deny & bit) === bit) return 'deny';
  return 'neutral';
}

/** A copy of the entry with the bit in the given state; a bit is never left in both halves. */
export function withOverwriteState(
  entry: OverwriteBits | undefined,
  bit: number,
  state: OverwriteState,
): OverwriteBits {
  const { allow, deny } = entry ?? NEUTRAL_OVERWRITE;
  return {
    allow: state === 'allow' ? allow | bit : allow & ~bit,
    deny: state === 'deny' ? deny | bit : deny & ~bit,
  };
}
