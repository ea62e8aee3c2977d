import { rmSync } from 'node:fs';

/** Removes the server's data folder when the suite created it itself. */
export default function globalTeardown() {
  const dir = process.env.KESTRUN_E2E_DATA_DIR;
  if (dir && process.env.KESTRUN_E2E_OWNS_DATA_DIR === '1') rmSync(dir, { recursive: true, force: true });
}
