import { useState } from 'react';
import type { Channel } from '../core/records';
import { Avatar } from './Avatar';
import { acceptedNsfwChannels, acceptNsfwChannel } from './nsfwAccepted';
import { NsfwGate } from './NsfwGate';
import type { DmPartner } from './shellStore';

interface ChatAreaProps {
  selectedChannel: Channel | null;
  selectedDm: DmPartner | null;
  onClearChannel: () => void;
  onOpenQuickSwitcher: () => void;
}

/** The middle of the shell: the open channel or conversation, or the placeholder. */
export function ChatArea({ selectedChannel, selectedDm, onClearChannel, onOpenQuickSwitcher }: ChatAreaProps) {
  const [accepted, setAccepted] = useState(() => acceptedNsfwChannels());

  if (!selectedChannel && !selectedDm) {
    return (
      <section className="chat-area chat-placeholder">
        <div className="chat-placeholder-logo">KESTRUN</div>
        <p>Wähle einen Kanal oder starte eine Unterhaltung</p>
        <button type="button" className="button-secondary" onClick={onOpenQuickSwitcher}>
          🔍 Suchen (Ctrl+K)
        </button>
      </section>
    );
  }

  const gated = selectedChannel?.is_nsfw === true && !accepted.includes(selectedChannel.id);

  return (
    <section className="chat-area">
      <header className="chat-header">
        {selectedChannel ? (
          <>
            <span className="chat-header-hash">#</span>
            <span className="chat-header-name">{selectedChannel.name}</span>
            {selectedChannel.topic ? <span className="chat-header-topic">{selectedChannel.topic}</span> : null}
          </>
        ) : selectedDm ? (
          <>
            <Avatar src={selectedDm.avatar} name={selectedDm.username} size={24} />
            <span className="chat-header-name">{selectedDm.username}</span>
          </>
        ) : null}
      </header>
      <div className="message-list-frame">
        <div className={`message-list${gated ? ' nsfw-blurred' : ''}`} aria-label="Nachrichten" />
        {gated && selectedChannel ? (
          <NsfwGate
            onBack={onClearChannel}
            onAccept={() => {
              acceptNsfwChannel(selectedChannel.id);
              setAccepted(acceptedNsfwChannels());
            }}
          />
        ) : null}
      </div>
    </section>
  );
}
