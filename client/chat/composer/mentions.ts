// Suggestions for "@" mentions: which members and roles match the word being typed, and how taking one
// changes the text.
import type { Id, MediaPath, Role } from '../../core/records';
import { isEveryoneRole } from '../../core/roles';

export const MAX_MEMBER_SUGGESTIONS = 6;
export const MAX_ROLE_SUGGESTIONS = 4;

/** What the suggestions need of a member. */
export interface MentionUser {
  id: Id;
  username: string;
  avatar?: MediaPath | null;
}

export type MentionEntry = { kind: 'member'; user: MentionUser } | { kind: 'role'; role: Role };

const OPEN_MENTION = /@(\w*)$/;

/** The word typed after an "@" right before the caret ("" just after the "@"), or null when none is open. */
export function mentionQuery(textBeforeCaret: string): string | null {
  return OPEN_MENTION.exec(textBeforeCaret)?.[1] ?? null;
}

/**
 * Members whose name starts with the query, then mentionable roles other than everyone whose name does,
 * both ignoring case and in list order.
 */
export function mentionSuggestions(
  query: string,
  users: readonly MentionUser[],
  roles: readonly Role[],
): MentionEntry[] {
  const prefix = query.toLowerCase();
  const matches = (name: string) => name.toLowerCase().startsWith(prefix);
  const members = users
    .filter((user) => matches(user.username))
    .slice(0, MAX_MEMBER_SUGGESTIONS)
    .map((user): MentionEntry => ({ kind: 'member', user }));
  const mentionableRoles = roles
    .filter((role) => role.mentionable === true && !isEveryoneRole(role) && matches(role.name))
    .slice(0, MAX_ROLE_SUGGESTIONS)
    .map((role): MentionEntry => ({ kind: 'role', role }));
  return [...members, ...mentionableRoles];
}

export function mentionText(entry: MentionEntry): string {
  return entry.kind === 'member' ? `@${entry.user.username} ` : `@&${entry.role.name} `;
}

/**
 * Replaces the "@" and word before `caret` with the entry's mention and a blank, keeping the text after the
 * caret. Returns the new text and the caret position right after the inserted mention.
 */
export function applyMention(text: string, caret: number, entry: MentionEntry): { text: string; caret: number } {
  const before = text.slice(0, caret).replace(OPEN_MENTION, '');
  const inserted = before + mentionText(entry);
  return { text: inserted + text.slice(caret), caret: inserted.length };
}
