export type Conversation = { kind: 'channel'; name: string } | { kind: 'dm'; name: string };

/** The start of a conversation without messages. */
export function EmptyHistory({ conversation }: { conversation: Conversation }) {
  if (conversation.kind === 'dm') {
    return (
      <div className="empty-history">
        <div className="empty-history-icon">👋</div>
        <h3>Willkommen bei deiner Unterhaltung mit @{conversation.name}!</h3>
        <p>Das ist der Anfang eurer Direktnachrichten.</p>
      </div>
    );
  }
  return (
    <div className="empty-history">
      <div className="empty-history-icon">#</div>
      <h3>Willkommen in #{conversation.name}!</h3>
      <p>Dies ist der Anfang von #{conversation.name}.</p>
    </div>
  );
}
