import { defineConfig } from 'vitest/config';

// Unit tests of the web client only; the browser suite under e2e/ runs through Playwright.
// JSX is compiled by Vite's own transform, which follows the `jsx` setting of tsconfig.json.
export default defineConfig({
  test: {
    include: ['client/**/*.test.{ts,tsx}'],
    exclude: ['**/node_modules/**', 'client/dist/**'],
    environment: 'jsdom',
    setupFiles: ['client/testSetup.ts'],
    restoreMocks: true,
  },
});
