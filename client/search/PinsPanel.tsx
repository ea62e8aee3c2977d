import { useEffect, useState } from 'react';
import type { Id, Message, ServerEmoji } from '../core/records';
import { EmojiText } from '../shell/EmojiText';
import { channelPins } from './searchRequests';
import './search.css';

interface PinsPanelProps {
  channelId: Id;
  /** The emojis of the channel's server, drawn in the texts. */
  serverEmojis?: readonly ServerEmoji[];
  onOpen: (messageId: Id) => void;
  onClose: () => void;
}

const NO_EMOJIS: readonly ServerEmoji[] = [];

/** The channel's pinned messages as they were when the panel opened; a click goes to the message. */
export function PinsPanel({ channelId, serverEmojis = NO_EMOJIS, onOpen, onClose }: PinsPanelProps) {
  /** Null until the first answer. */
  const [pins, setPins] = useState<{ channelId: Id; messages: Message[] } | null>(null);

  useEffect(() => {
    let current = true;
    channelPins(channelId).then(
      (messages) => current && setPins({ channelId, messages }),
      // Silent: the panel shows no pins.
      () => current && setPins({ channelId, messages: [] }),
    );
    return () => {
      current = false;
    };
  }, [channelId]);

  const messages = pins?.channelId === channelId ? pins.messages : null;
  return (
    <aside className="side-panel pins-panel" aria-label="Pins">
      <header className="side-panel-head">
        <span className="side-panel-title">📌 Pins</span>
        <button type="button" className="icon-button" aria-label="Schließen" onClick={onClose}>
          ✕
        </button>
      </header>
      {messages === null ? null : messages.length === 0 ? (
        <p className="side-panel-empty">Keine gepinnten Nachrichten.</p>
      ) : (
        <ul className="side-panel-list">
          {messages.map((message) => (
            <li key={message.id}>
              <button type="button" className="pin-entry" onClick={() => onOpen(message.id)}>
                <span className="pin-author">{message.username}</span>
                <span className="pin-content">
                  <EmojiText text={message.content} emojis={serverEmojis} />
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </aside>
  );
}
