// The AutoMod word filter is edited as text, one word per line.

/** The words of the text area: each line trimmed, blank lines dropped. */
export function parseBannedWords(text: string): string[] {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

export function bannedWordsText(words: readonly string[] | null | undefined): string {
  return Array.isArray(words) ? words.join('\n') : '';
}
