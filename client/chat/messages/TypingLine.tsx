import { pluralForm } from '../../core/plural';
import type { Id } from '../../core/records';

/** "… tippt..." while someone is typing in the open channel or conversation; nothing otherwise. */
export function TypingLine({ typingUsers }: { typingUsers: ReadonlyMap<Id, { username: string }> }) {
  if (typingUsers.size === 0) return null;
  const names = [...typingUsers.values()].map((entry) => entry.username);
  return (
    <div className="typing-indicator">
      <span className="typing-dots" aria-hidden>
        <span />
        <span />
        <span />
      </span>
      <span>
        {names.join(', ')} {pluralForm(names.length, 'tippt', 'tippen')}...
      </span>
    </div>
  );
}
