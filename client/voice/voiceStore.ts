// The voice feature's state for the views: the session snapshot as the manager last reported it, and
// the start and leave steps around the manager. One store for the page, as the session is one.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { Id } from '../core/records';
import type { VoiceManager } from './VoiceManager';
import type { VoiceTokenAnswer } from './voiceRequests';
import type { VoiceChannelDescriptor, VoiceSessionState, VoiceSettings } from './voiceTypes';

export interface VoiceStoreState {
  session: VoiceSessionState;
  /** Joins the channel's room unless the session is in it already; a failure leaves it connecting. */
  startSession: (channel: VoiceChannelDescriptor, settings: VoiceSettings) => Promise<void>;
  /** Leaves the room and waits until it is left. */
  endSession: () => Promise<void>;
}

export type VoiceStore = StoreApi<VoiceStoreState>;

export interface VoiceStoreDeps {
  manager: VoiceManager;
  requestToken: (channelId: Id) => Promise<VoiceTokenAnswer>;
}

export function createVoiceStore({ manager, requestToken }: VoiceStoreDeps): VoiceStore {
  // Counts the starts and ends, so a start whose token arrives after the user left, or after a start
  // for another channel, does not join after all.
  let generation = 0;
  // A start still waiting for its token or room; a second start for the same channel joins it.
  let pending: { channelId: Id; done: Promise<void> } | null = null;
  const store = createStore<VoiceStoreState>()(() => ({
    session: manager.getState(),

    startSession(channel, settings) {
      if (manager.room && manager.currentChannelId === channel.id) {
        store.setState({ session: manager.getState() });
        return Promise.resolve();
      }
      if (pending?.channelId === channel.id) return pending.done;
      const done = start(channel, settings).finally(() => {
        if (pending?.done === done) pending = null;
      });
      pending = { channelId: channel.id, done };
      return done;
    },

    async endSession() {
      generation++;
      await manager.disconnect();
    },
  }));

  async function start(channel: VoiceChannelDescriptor, settings: VoiceSettings): Promise<void> {
    const started = ++generation;
    const descriptor: VoiceChannelDescriptor = {
      id: channel.id,
      name: channel.name,
      server_id: channel.server_id,
      type: channel.type,
    };
    try {
      const answer = await requestToken(channel.id);
      if (generation !== started) return;
      await manager.connect(channel.id, answer.token, settings, descriptor, answer.url);
    } catch (error) {
      // No message and no retry: the view keeps showing that it connects until the user leaves.
      console.warn('[VoiceManager] Start fehlgeschlagen:', error);
    }
  }

  manager.subscribe((session) => store.setState({ session }));
  return store;
}

export function useVoiceSession<T>(store: VoiceStore, selector: (session: VoiceSessionState) => T): T {
  return useStore(store, (state) => selector(state.session));
}
