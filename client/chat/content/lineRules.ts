// The line rules of message content: each line is a heading, part of a quote block, a list row, a
// plain line or an empty line. The text of each keeps its inline mark-up for `tokenizeInline`.

export type ContentLine =
  | { kind: 'heading'; level: 1 | 2 | 3; text: string }
  | { kind: 'quote'; rows: string[] }
  | { kind: 'bullet'; text: string }
  | { kind: 'numbered'; number: string; text: string }
  | { kind: 'plain'; text: string }
  | { kind: 'empty' };

const HEADING = /^(#{1,3}) (.+)$/su;
const QUOTE = /^> (.+)$/su;
const QUOTE_CONTINUATION = '> ';
const BULLET = /^[-*] (.+)$/su;
const NUMBERED = /^(\d+)\. (.+)$/su;

export function parseLines(content: string): ContentLine[] {
  const lines = content.split('\n');
  const result: ContentLine[] = [];

  for (let index = 0; index < lines.length; index++) {
    const line = lines[index] ?? '';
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
