import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig, loadEnv } from 'vite';
import { contentSources } from './contentSources.js';
import { initialScriptBudget } from './initialScriptBudget.js';

// Backend that `npm run dev` forwards API and gateway traffic to, so the dev server behaves like the
// single origin kestrun-server provides in production.
const devBackend = process.env.KESTRUN_DEV_BACKEND ?? 'http://127.0.0.1:8080';

const root = fileURLToPath(new URL('.', import.meta.url));

// The client is built from its own folder; `dist/` is what kestrun-server serves at `/`.
export default defineConfig(({ mode }) => ({
  root,
  plugins: [react(), initialScriptBudget(), contentSources(loadEnv(mode, root, 'VITE_'))],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
  },
  server: {
    proxy: {
      '/api': { target: devBackend, changeOrigin: true },
      '/ws': { target: devBackend.replace(/^http/, 'ws'), ws: true, changeOrigin: true },
    },
  },
}));
