/**
 * A channel name's spaces as both channel dialogs and the backend write them: each run of white space, with a
 * "-" just before it, becomes one "-". The field applies it on every key, so the second of two typed spaces
 * meets the "-" the first one became and must not make it "--".
 */
export function dashChannelSpaces(typed: string): string {
  return typed.replace(/-?\s+/g, '-');
}

/** How the channel settings write a name while it is typed: lower case, spaces as {@link dashChannelSpaces}. */
export function normaliseChannelName(typed: string): string {
  return dashChannelSpaces(typed.toLowerCase());
}
