import { expect, it } from 'vitest';
import type { ServerEmoji } from './records';
import { serverEmojiPieces, type EmojiTextPiece } from './serverEmojiText';

const wave: ServerEmoji = { id: 'e-1', name: 'wave', url: '/uploads/emojis/wave.png' };
const cat: ServerEmoji = { id: 'e-2', name: 'cat_2', url: '/uploads/emojis/cat.png' };
const text = (value: string): EmojiTextPiece => ({ kind: 'text', text: value });
const emoji = (value: ServerEmoji): EmojiTextPiece => ({ kind: 'emoji', emoji: value });

it.each<[string, string, EmojiTextPiece[]]>([
  ['text without emojis', 'Hallo', [text('Hallo')]],
  ['an emoji between words', 'Hi :wave: du', [text('Hi '), emoji(wave), text(' du')]],
  ['emojis side by side', ':wave::cat_2:', [emoji(wave), emoji(cat)]],
  ['an unknown name stays as typed', 'a :fehlt: :wave:', [text('a :fehlt: '), emoji(wave)]],
  ['names are exact', ':Wave:', [text(':Wave:')]],
  ['a colon without a name', 'um 10:30: los', [text('um 10:30: los')]],
  ['empty text', '', []],
])('%s', (_name, input, pieces) => {
  expect(serverEmojiPieces(input, [wave, cat])).toEqual(pieces);
});
