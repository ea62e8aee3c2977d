// Tells a screen reader about messages that arrive in the open conversation while the reader is in it:
// author and text of each, never the history that was there when it opened.
import { useState } from 'react';
import { isOwnMessage } from '../../core/access';
import type { Id, User } from '../../core/records';
import type { ListMessage } from './messageRows';

/** At most this many messages of one arrival are read out; the newest ones. */
export const ANNOUNCED_AT_ONCE = 3;

/** What is read out for one message: its author and its text, or that it carries an attachment. */
export function spokenMessage(message: ListMessage): string {
  const text = message.content.trim();
  return `${message.username}: ${text === '' ? 'Anhang' : text}`;
}

/**
 * The messages of `next` that arrived after `lastSeen`, the newest message shown before. Nothing when that
 * one is no longer there (another history was loaded) or there was none (the history just arrived).
 */
export function arrivals(next: readonly ListMessage[], lastSeen: Id | null): readonly ListMessage[] {
  if (lastSeen === null) return [];
  const index = next.findIndex((message) => message.id === lastSeen);
  return index < 0 ? [] : next.slice(index + 1);
}

interface NewMessageAnnouncerProps {
  messages: readonly ListMessage[];
  conversationKey: string;
  currentUser: User | null;
}

export function NewMessageAnnouncer({ messages, conversationKey, currentUser }: NewMessageAnnouncerProps) {
  const [seen, setSeen] = useState({ key: conversationKey, last: messages.at(-1)?.id ?? null, messages });
  const [spoken, setSpoken] = useState<{ id: number; lines: string[] }>({ id: 0, lines: [] });

  if (seen.messages !== messages || seen.key !== conversationKey) {
    const fresh = seen.key === conversationKey ? arrivals(messages, seen.last) : [];
    setSeen({ key: conversationKey, last: messages.at(-1)?.id ?? null, messages });
    const lines = fresh
      .filter((message) => !isOwnMessage(message, currentUser))
      .slice(-ANNOUNCED_AT_ONCE)
      .map(spokenMessage);
    if (lines.length > 0) setSpoken({ id: spoken.id + 1, lines });
  }

  // A new element for every arrival, so that the same words twice are read out twice.
  return (
    <div className="sr-only" aria-live="polite" data-testid="message-announcer">
      <p key={spoken.id}>{spoken.lines.join('\n')}</p>
    </div>
  );
}
