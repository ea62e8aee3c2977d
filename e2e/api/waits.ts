import { expect } from 'vitest';

import type { GatewayClient } from './gatewayClient';

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Resolves with the first truthy result of `check`, asked again every `everyMs` until `timeoutMs` have
 * passed; then fails naming `what` did not come about, with the last result.
 */
export async function until<T>(
  check: () => T | Promise<T>,
  what: string,
  { timeoutMs = 10_000, everyMs = 25 }: { timeoutMs?: number; everyMs?: number } = {},
): Promise<NonNullable<T>> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > deadline)
      throw new Error(`${what}: not so after ${timeoutMs} ms (last: ${JSON.stringify(result)})`);
    await pause(everyMs);
  }
}

/**
 * Asserts that no frame of the type that matches arrives within `ms`. Only for frames the server would send
 * on its own time (a sweep, a closed connection's end), where no answer can mark that it is past: wait for a
 * marker of the work first, so that this short wait only covers the last frames of that same work.
 */
export async function expectNoFrameWithin(
  client: GatewayClient,
  type: string,
  matches: (frame: { type: string; [field: string]: unknown }) => boolean,
  ms: number,
): Promise<void> {
  await pause(ms);
  expect(client.received(type).filter(matches)).toEqual([]);
}
