import { defineConfig } from 'vitest/config';

// Two kestrun-server nodes behind a load balancer, started once by scripts/cluster.sh for the whole file.
const junitDir = process.env.JUNIT_DIR ?? 'test-results';

export default defineConfig({
  test: {
    include: ['cluster/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 90_000,
    reporters: ['default', 'junit'],
    outputFile: { junit: `${junitDir}/cluster.xml` },
  },
});
