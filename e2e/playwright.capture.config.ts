import { SERVER_PORT } from './browser/support/server';
import { roomTestConfig } from './voice/roomTestConfig';

// The desktop host's native screen share: the host under Xvfb captures the screen and a PulseAudio tone
// with kestrun-capture and publishes them to the real voice server, where Chromium watches. Run it in the
// voice tests' network namespace, with the backend on the port that the host's built-in client calls:
//   KESTRUN_E2E_PORT=8080 voice/in-namespace.sh npx playwright test --config playwright.capture.config.ts
// (npm run test:capture does exactly that).

if (SERVER_PORT !== 8080) {
  throw new Error('The desktop host calls the backend at 127.0.0.1:8080: set KESTRUN_E2E_PORT=8080.');
}

export default roomTestConfig('capture', 'capture', 180_000);
