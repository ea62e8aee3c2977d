import { defineConfig } from 'vitest/config';

// Black-box tests of the HTTP API against a real kestrun-server process (KESTRUN_SERVER_BIN, by default
// build/server/kestrun-server). KESTRUN_API_SUITE names the run (sqlite, postgresql, or sqlite-sanitize for
// the sanitizer build on SQLite) and so the results file.
const suite = process.env.KESTRUN_API_SUITE ?? 'sqlite';
const junitDir = process.env.JUNIT_DIR ?? 'test-results';

export default defineConfig({
  test: {
    include: ['api/**/*.test.ts'],
    setupFiles: ['api/sanitizerCheck.ts'],
    environment: 'node',
    // The files share one database; migrations and fixtures must not race.
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 30_000,
    reporters: ['default', 'junit'],
    outputFile: { junit: `${junitDir}/api-${suite}.xml` },
  },
});
