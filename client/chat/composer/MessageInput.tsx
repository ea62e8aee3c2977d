// The composer's text area with its mention and command suggestions.
import { useLayoutEffect, useRef, useState, type ChangeEvent, type KeyboardEvent, type RefObject } from 'react';
import type { Role } from '../../core/records';
import { Avatar } from '../../shell/Avatar';
import { applyMention, mentionQuery, mentionSuggestions, type MentionEntry, type MentionUser } from './mentions';
import { commandSuggestions, completeCommand, type SlashCommand } from './slashCommands';

export const MAX_INPUT_HEIGHT = 200;

export interface MessageInputProps {
  value: string;
  onChange: (text: string) => void;
  onSubmit: () => void;
  placeholder: string;
  users: readonly MentionUser[];
  roles: readonly Role[];
  commands: readonly SlashCommand[];
  isOwner: boolean;
  disabled: boolean;
  inputRef: RefObject<HTMLTextAreaElement | null>;
}

/** The open mention as recorded at the last change; it is open only while the text is still that text. */
interface OpenMention {
  text: string;
  caret: number;
  query: string;
}

function entryKey(entry: MentionEntry): string {
  return entry.kind === 'member' ? `member-${entry.user.id}` : `role-${entry.role.id}`;
}

/** Moves a highlight one step and stops at the ends of the list. */
function step(index: number, key: string, length: number): number {
  return key === 'ArrowDown' ? Math.min(index + 1, length - 1) : Math.max(index - 1, 0);
}

export function MessageInput({
  value,
  onChange,
  onSubmit,
  placeholder,
  users,
  roles,
  commands,
  isOwner,
  disabled,
  inputRef,
}: MessageInputProps) {
  const [mention, setMention] = useState<OpenMention | null>(null);
  const [mentionIndex, setMentionIndex] = useState(0);
  const [commandIndex, setCommandIndex] = useState(0);
  /** Where the caret goes once the text set by taking a mention is shown. */
  const pendingCaret = useRef<number | null>(null);

  const openMention = mention !== null && mention.text === value ? mention : null;
  const entries = openMention ? mentionSuggestions(openMention.query, users, roles) : [];
  const commandEntries = openMention ? [] : commandSuggestions(value, isOwner, commands);
  const highlightedMention = Math.min(mentionIndex, entries.length - 1);
  const highlightedCommand = Math.min(commandIndex, commandEntries.length - 1);

  useLayoutEffect(() => {
    const area = inputRef.current;
    if (!area) return;
    area.style.height = 'auto';
    const height = Math.min(area.scrollHeight, MAX_INPUT_HEIGHT);
    area.style.height = `${height}px`;
    area.style.overflowY = area.scrollHeight > MAX_INPUT_HEIGHT ? 'auto' : 'hidden';
    if (pendingCaret.current !== null) {
      area.setSelectionRange(pendingCaret.current, pendingCaret.current);
      pendingCaret.current = null;
    }
  }, [value, inputRef]);

  const handleChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    const text = event.target.value;
    const caret = event.target.selectionStart ?? text.length;
    const query = mentionQuery(text.slice(0, caret));
    setMention(query === null ? null : { text, caret, query });
    setMentionIndex(0);
    setCommandIndex(0);
    onChange(text);
  };

  const takeMention = (entry: MentionEntry) => {
    if (!openMention) return;
    const result = applyMention(openMention.text, openMention.caret, entry);
    setMention(null);
    pendingCaret.current = result.caret;
    onChange(result.text);
    inputRef.current?.focus();
  };

  const takeCommand = (command: SlashCommand) => {
    onChange(completeCommand(command));
    inputRef.current?.focus();
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const { key } = event;
    if (openMention) {
      if (key === 'ArrowDown' || key === 'ArrowUp') {
        event.preventDefault();
        setMentionIndex(step(highlightedMention, key, entries.length));
        return;
      }
      if (key === 'Escape') {
        setMention(null);
        return;
      }
      const entry = entries[highlightedMention];
      if (key === 'Tab' && entry) {
        event.preventDefault();
        takeMention(entry);
        return;
      }
      if (key === 'Enter' && !event.shiftKey) {
        // Enter belongs to the open mention: it takes the highlighted entry, or does nothing without one.
        event.preventDefault();
        if (entry) takeMention(entry);
        return;
      }
    } else if (commandEntries.length > 0) {
      if (key === 'ArrowDown' || key === 'ArrowUp') {
        event.preventDefault();
        setCommandIndex(step(highlightedCommand, key, commandEntries.length));
        return;
      }
      const command = commandEntries[highlightedCommand];
      if (key === 'Tab' && command) {
        event.preventDefault();
        takeCommand(command);
        return;
      }
      if (key === 'Escape') {
        onChange('');
        return;
      }
    }
    if (key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      onSubmit();
    }
  };

  const members = entries.filter((entry) => entry.kind === 'member');
  const mentionRoles = entries.filter((entry) => entry.kind === 'role');
  const mentionOption = (entry: MentionEntry, index: number) => (
    <div
      key={entryKey(entry)}
      role="option"
      aria-selected={index === highlightedMention}
      className={`suggestion-item${index === highlightedMention ? ' selected' : ''}`}
      onMouseDown={(event) => event.preventDefault()}
      onMouseEnter={() => setMentionIndex(index)}
      onClick={() => takeMention(entry)}
    >
      {entry.kind === 'member' ? (
        <>
          <Avatar src={entry.user.avatar} name={entry.user.username} size={24} />
          <span className="suggestion-name">{entry.user.username}</span>
        </>
      ) : (
        <>
          <span className="mention-role-badge" style={{ background: entry.role.color }}>
            @
          </span>
          <span className="suggestion-name" style={{ color: entry.role.color }}>
            {entry.role.name}
          </span>
        </>
      )}
    </div>
  );

  return (
    <div className="message-input">
      {entries.length > 0 ? (
        <div className="mention-dropdown" role="listbox" aria-label="Erwähnungen">
          {members.length > 0 ? <div className="suggestion-header">Mitglieder</div> : null}
          {members.map((entry, index) => mentionOption(entry, index))}
          {mentionRoles.length > 0 ? <div className="suggestion-header">Rollen</div> : null}
          {mentionRoles.map((entry, index) => mentionOption(entry, members.length + index))}
        </div>
      ) : null}
      {commandEntries.length > 0 ? (
        <div className="command-dropdown" role="listbox" aria-label="Befehle">
          <div className="suggestion-header">Befehle</div>
          {commandEntries.map((command, index) => (
            <div
              key={command.name}
              role="option"
              aria-selected={index === highlightedCommand}
              className={`suggestion-item${index === highlightedCommand ? ' selected' : ''}`}
              onMouseDown={(event) => event.preventDefault()}
              onMouseEnter={() => setCommandIndex(index)}
              onClick={() => takeCommand(command)}
            >
              <span className={`command-badge${command.adminOnly ? ' command-badge-admin' : ''}`}>/</span>
              <span className="command-text">
                <span className="command-usage">{command.usage}</span>
                <span className="command-description">{command.description}</span>
              </span>
              {command.adminOnly ? <span className="command-admin-tag">ADMIN</span> : null}
            </div>
          ))}
        </div>
      ) : null}
      <textarea
        ref={inputRef}
        className="chat-input"
        rows={1}
        value={value}
        placeholder={placeholder}
        aria-label={placeholder}
        disabled={disabled}
        onChange={handleChange}
        onKeyDown={handleKeyDown}
      />
    </div>
  );
}
