/** How the channel settings write a name while it is typed: lower case, each run of white space one "-". */
export function normaliseChannelName(typed: string): string {
  return typed.toLowerCase().replace(/\s+/g, '-');
}
