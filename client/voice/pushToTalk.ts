// Push-to-talk: while it is on, holding Space opens the microphone and releasing it mutes again.

export const PUSH_TO_TALK_KEY = 'Space';

export interface PushToTalk {
  /** Switching on mutes at once; switching off leaves the mute state as it is. */
  setEnabled(enabled: boolean): void;
  readonly enabled: boolean;
  readonly held: boolean;
  keyDown(event: Pick<KeyboardEvent, 'code' | 'target' | 'preventDefault'>): void;
  keyUp(event: Pick<KeyboardEvent, 'code'>): void;
  /** The window lost focus or the page was hidden: a key held now is never seen coming up. */
  release(): void;
}

/** Typing a space into a field is typing, not talking. */
function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (!(target instanceof HTMLInputElement)) return false;
  return !['button', 'checkbox', 'radio', 'range', 'submit', 'reset', 'color', 'file'].includes(target.type);
}

export function createPushToTalk(setMuted: (muted: boolean) => unknown): PushToTalk {
  let enabled = false;
  let held = false;
  return {
    get enabled() {
      return enabled;
    },
    get held() {
      return held;
    },
    setEnabled(next) {
      enabled = next;
      if (next) setMuted(true);
      held = false;
    },
    keyDown(event) {
      if (!enabled || event.code !== PUSH_TO_TALK_KEY || isTextEntry(event.target)) return;
      event.preventDefault();
      if (held) return;
      held = true;
      setMuted(false);
    },
    keyUp(event) {
      if (!enabled || event.code !== PUSH_TO_TALK_KEY || !held) return;
      held = false;
      setMuted(true);
    },
    release() {
      if (!enabled || !held) return;
      held = false;
      setMuted(true);
    },
  };
}
