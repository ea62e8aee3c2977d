// The inline mark-up of one line as a flat list of tokens. Rules never nest: the captured text of a
// rule is plain text, so markers inside it stay as typed.
import { SERVER_EMOJI_SOURCE } from '../../core/serverEmojiText';

export type InlineKind =
  | 'text'
  | 'codeBlock'
  | 'code'
  | 'bold'
  | 'italic'
  | 'underline'
  | 'strike'
  | 'spoiler'
  | 'serverEmoji'
  | 'emoji'
  | 'link'
  | 'massMention'
  | 'roleMention'
  | 'channelMention'
  | 'userMention';

/**
 * One piece of a line. `text` is the captured text: the inner text of code and emphasis, the name of
 * an emoji or mention ("everyone" or "here" for a mass mention), the whole run of an emoji or link.
 */
export interface InlineToken {
  kind: InlineKind;
  text: string;
}

interface InlineRule {
  kind: Exclude<InlineKind, 'text'>;
  /** Global, so a search can start at any position; group 1 is the captured text when present. */
  pattern: RegExp;
}

/** Characters that make up a Unicode emoji run. */
export const EMOJI_RUN_SOURCE = '[\\p{Extended_Pictographic}\\uFE0F\\u200D]+';

/** An http(s) address up to the next white space. */
export const ADDRESS_SOURCE = 'https?:\\/\\/\\S+';

/** Priority order: of two matches starting at the same place the earlier rule wins. */
const INLINE_RULES: readonly InlineRule[] = [
  { kind: 'codeBlock', pattern: /```([\s\S]+?)```/gu },
  { kind: 'code', pattern: /`([^`]+)`/gu },
  { kind: 'bold', pattern: /\*\*([^*]+)\*\*/gu },
  { kind: 'italic', pattern: /\*([^*]+)\*/gu },
  { kind: 'underline', pattern: /__([^_]+)__/gu },
  // "_text_" is italic too ("/me" sends its words so), but only between word boundaries, so that the
  // underscores inside names such as snake_case or anna_1 stay as typed.
  { kind: 'italic', pattern: /(?<![\p{L}\p{N}_])_(?=\S)(.+?)(?<=\S)_(?![\p{L}\p{N}_])/gu },
  { kind: 'strike', pattern: /~~([^~]+)~~/gu },
  { kind: 'spoiler', pattern: /\|\|([^|]+)\|\|/gu },
  { kind: 'serverEmoji', pattern: new RegExp(SERVER_EMOJI_SOURCE, 'gu') },
  { kind: 'emoji', pattern: new RegExp(EMOJI_RUN_SOURCE, 'gu') },
  { kind: 'link', pattern: new RegExp(ADDRESS_SOURCE, 'gu') },
  { kind: 'massMention', pattern: /@(everyone|here)\b/gu },
  { kind: 'roleMention', pattern: /@&([A-Za-z0-9_ ]+)\b/gu },
  { kind: 'channelMention', pattern: /#([A-Za-z0-9_-]+)\b/gu },
  { kind: 'userMention', pattern: /@([A-Za-z0-9_]+)/gu },
];

/**
 * Scans `line` from the left; at each step the match that starts earliest wins, ties go to the rule
 * higher in the table. Text between matches is kept as it is.
 */
export function tokenizeInline(line: string): InlineToken[] {
  const tokens: InlineToken[] = [];
  // A rule's next match stays valid while it starts at or behind the scan position, so each rule
  // searches again only after the scan has passed its last match.
  const next: (RegExpExecArray | null | undefined)[] = INLINE_RULES.map(() => undefined);
  let position = 0;

  while (position < line.length) {
    let best: { rule: InlineRule; match: RegExpExecArray } | null = null;
    for (const [index, rule] of INLINE_RULES.entries()) {
      let match = next[index];
      if (match === undefined || (match !== null && match.index < position)) {
        rule.pattern.lastIndex = position;
        match = rule.pattern.exec(line);
        next[index] = match;
      }
      if (match && (best === null || match.index < best.match.index)) best = { rule, match };
    }
    if (best === null) break;
    const { rule, match } = best;
    if (match.index > position) tokens.push({ kind: 'text', text: line.slice(position, match.index) });
    tokens.push({ kind: rule.kind, text: match[1] ?? match[0] });
    position = match.index + match[0].length;
  }

  if (position < line.length) tokens.push({ kind: 'text', text: line.slice(position) });
  return tokens;
}
