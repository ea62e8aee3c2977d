// The page's one voice session and its store, created when the client loads and kept until the page
// closes. The voice server's kit itself is fetched only when the first room is joined.
import { config } from '../core/config';
import { loadLivekit } from './livekitSdk';
import { VoiceManager, type AudioContextLike } from './VoiceManager';
import { requestVoiceToken } from './voiceRequests';
import { createVoiceStore } from './voiceStore';

type AudioContextClass = new () => AudioContext;

function createAudioContext(): AudioContextLike | null {
  const scope = window as unknown as { AudioContext?: AudioContextClass; webkitAudioContext?: AudioContextClass };
  const Context = scope.AudioContext ?? scope.webkitAudioContext;
  return Context ? new Context() : null;
}

export const voiceManager = new VoiceManager({
  loadSdk: loadLivekit,
  voiceUrl: config.voiceUrl,
  createAudioContext,
  streamOf: (track) => new MediaStream([track]),
});

export const voiceStore = createVoiceStore({ manager: voiceManager, requestToken: requestVoiceToken });

// The hooks serve the test suites alone, so a normal visit never fetches them; a marked page has them
// long before its first room is joined.
if (window.__KESTRUN_TEST__) {
  void import('./voiceTestHooks').then(({ installVoiceTestHooks }) =>
    installVoiceTestHooks(window, voiceManager, loadLivekit),
  );
}
