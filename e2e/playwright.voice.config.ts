import { roomTestConfig } from './voice/roomTestConfig';

// Voice tests: several Chromium users talk, show their cameras and share screens through the real voice
// server and a real kestrun-server. Run it through voice/in-namespace.sh so that WebRTC stays on a loopback
// of its own:
//   voice/in-namespace.sh npx playwright test --config playwright.voice.config.ts

export default roomTestConfig('voice', 'voice', 60_000);
