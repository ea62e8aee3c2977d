// The line rules of message content: each line is a heading, part of a quote block, a list row, a
// plain line or an empty line, or belongs to a fenced code block. The text of each keeps its inline
// mark-up for `tokenizeInline`; a code block's text is never tokenised.

export type ContentLine =
  | { kind: 'heading'; level: 1 | 2 | 3; text: string }
  | { kind: 'quote'; rows: string[] }
  | { kind: 'bullet'; text: string }
  | { kind: 'numbered'; number: string; text: string }
  | { kind: 'plain'; text: string }
  | { kind: 'empty' }
  /** The lines between an opening fence (with its optional language word) and the closing one. */
  | { kind: 'code'; language: string | null; text: string };

const HEADING = /^(#{1,3}) (.+)$/su;
const QUOTE = /^> (.+)$/su;
const QUOTE_CONTINUATION = '> ';
const BULLET = /^[-*] (.+)$/su;
const NUMBERED = /^(\d+)\. (.+)$/su;
/** "```" alone or with one language word, such as "```ts" or "```c++". */
const FENCE_OPEN = /^```([\w+#.-]*)\s*$/u;
const FENCE = '```';

/**
 * The index of the line that closes a fence opened before `from`: a line of the fence alone, or one
 * that ends in it after the last code (so "```\ncode```" is a block too). -1 when none does.
 */
function closingFence(lines: readonly string[], from: number): number {
  for (let index = from; index < lines.length; index++) {
    const line = (lines[index] ?? '').trimEnd();
    if (line.endsWith(FENCE) && !line.slice(0, -FENCE.length).includes(FENCE)) return index;
  }
  return -1;
}

export function parseLines(content: string): ContentLine[] {
  const lines = content.split('\n');
  const result: ContentLine[] = [];

  for (let index = 0; index < lines.length; index++) {
    const line = lines[index] ?? '';
    const fence = FENCE_OPEN.exec(line);
    const close = fence ? closingFence(lines, index + 1) : -1;
    // An opening fence without a closing one is plain text, as typed.
    if (fence && close >= 0) {
      const last = (lines[close] ?? '').trimEnd().slice(0, -FENCE.length);
      const body = [...lines.slice(index + 1, close), ...(last.trim() === '' ? [] : [last])];
      result.push({ kind: 'code', language: fence[1] || null, text: body.join('\n') });
      index = close;
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      result.push({ kind: 'heading', level: (heading[1] ?? '#').length as 1 | 2 | 3, text: heading[2] ?? '' });
      continue;
    }
    const quote = QUOTE.exec(line);
    if (quote) {
      const rows = [quote[1] ?? ''];
      while (lines[index + 1]?.startsWith(QUOTE_CONTINUATION)) {
        index++;
        rows.push((lines[index] ?? '').slice(QUOTE_CONTINUATION.length));
      }
      result.push({ kind: 'quote', rows });
      continue;
    }
    const bullet = BULLET.exec(line);
    if (bullet) {
      result.push({ kind: 'bullet', text: bullet[1] ?? '' });
      continue;
    }
    const numbered = NUMBERED.exec(line);
    if (numbered) {
      result.push({ kind: 'numbered', number: numbered[1] ?? '', text: numbered[2] ?? '' });
      continue;
    }
    result.push(line === '' ? { kind: 'empty' } : { kind: 'plain', text: line });
  }
  return result;
}
