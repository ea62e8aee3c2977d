import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// Builds the benchmark page that feeds the client's real message list; JSX follows tsconfig.json.
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  logLevel: 'warn',
  build: {
    outDir: process.env.BENCH_OUT_DIR,
    emptyOutDir: true,
  },
});
