import { describe, expect, it } from 'vitest';
import { withRefusedText } from './refusedText';

describe('withRefusedText', () => {
  it.each([
    ['an empty composer gets the refused text', '', { refused: 'send_message', content: 'Hallo' }, 'Hallo'],
    ['a blank composer is replaced', '  \n', { refused: 'send_dm', content: 'Na?' }, 'Na?'],
    [
      'text typed meanwhile stays, below the refused one',
      'Zweiter Gedanke',
      { refused: 'send_message', content: 'Erster Gedanke' },
      'Erster Gedanke\nZweiter Gedanke',
    ],
    [
      'a second refusal of the same text does not double it',
      'Erster\nZweiter',
      { refused: 'send_message', content: 'Erster' },
      'Erster\nZweiter',
    ],
    ['the same text already there stays once', 'Hallo', { refused: 'send_message', content: 'Hallo' }, 'Hallo'],
    ['an attachment-only message gives no text back', 'offen', { refused: 'send_message', content: ' ' }, 'offen'],
    ['a refusal of no message changes nothing', 'offen', { content: 'Hallo' }, 'offen'],
    [
      'a forum reply goes back to its post, not here',
      '',
      { refused: 'send_message', content: 'Antwort', threadId: 'p-1' },
      '',
    ],
  ] as const)('%s', (_name, composer, refusal, expected) => {
    expect(withRefusedText(composer, refusal)).toBe(expected);
  });
});
