import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { mediaUrl } from '../../core/mediaUrl';
import { fileSizeKb } from './AttachmentView';
import { isEmojiOnly } from './emojiOnly';
import { tokenizeInline, type InlineKind, type InlineToken } from './inlineTokens';
import { parseLines, type ContentLine } from './lineRules';
import { MessageContent } from './renderMessageContent';
import { stickerReference } from './sticker';
import { contentContext, general, wave } from './testContext';

const t = (kind: InlineKind, text: string): InlineToken => ({ kind, text });

describe('inline rules', () => {
  it.each<[string, string, InlineToken[]]>([
    ['bold', 'ein **fettes** Wort', [t('text', 'ein '), t('bold', 'fettes'), t('text', ' Wort')]],
    ['no nesting: underscores inside bold stay visible', '**a __b__ c**', [t('bold', 'a __b__ c')]],
    [
      'a single star inside double stars: italic wins at the second star',
      '**a*b*c**',
      [t('text', '*'), t('italic', 'a'), t('text', 'b'), t('italic', 'c'), t('text', '*')],
    ],
    ['stars inside inline code stay visible, a lone star stays', '`**x**` *', [t('code', '**x**'), t('text', ' *')]],
    ['code block wins over inline code at the same place', '```a`b```', [t('codeBlock', 'a`b')]],
    [
      'code block takes the shortest match',
      '```a``` b ```c```',
      [t('codeBlock', 'a'), t('text', ' b '), t('codeBlock', 'c')],
    ],
    [
      'the earliest match wins over a higher rule',
      '~~weg~~ **fett**',
      [t('strike', 'weg'), t('text', ' '), t('bold', 'fett')],
    ],
    [
      'underline, strike-through and spoiler',
      '__u__~~s~~||g||',
      [t('underline', 'u'), t('strike', 's'), t('spoiler', 'g')],
    ],
    ['markers without a partner stay as typed', '**offen __so ~~ja || `x', [t('text', '**offen __so ~~ja || `x')]],
    ['server emoji name', 'hi :wave:!', [t('text', 'hi '), t('serverEmoji', 'wave'), t('text', '!')]],
    ['emoji run with joiners and variation selectors', 'a👨‍👩‍👧❤️b', [t('text', 'a'), t('emoji', '👨‍👩‍👧❤️'), t('text', 'b')]],
    [
      'link up to the next white space',
      'siehe https://x.de/a?b=1 jetzt',
      [t('text', 'siehe '), t('link', 'https://x.de/a?b=1'), t('text', ' jetzt')],
    ],
    ['a bare scheme is no link', 'http:// x', [t('text', 'http:// x')]],
    ['a link inside bold stays text', '**https://x.de**', [t('bold', 'https://x.de')]],
    ['@everyone', '@everyone!', [t('massMention', 'everyone'), t('text', '!')]],
    ['@here', 'hey @here', [t('text', 'hey '), t('massMention', 'here')]],
    ['@everyone needs a word boundary', '@everyones', [t('userMention', 'everyones')]],
    [
      'a role mention captures the words typed after it',
      '@&Mods kommt mal, bitte',
      [t('roleMention', 'Mods kommt mal'), t('text', ', bitte')],
    ],
    ['a role mention ends at the last word boundary', '@&Mods  !', [t('roleMention', 'Mods'), t('text', '  !')]],
    [
      'channel mention with hyphen',
      'siehe #allgemein-chat.',
      [t('text', 'siehe '), t('channelMention', 'allgemein-chat'), t('text', '.')],
    ],
    ['a channel mention ends at a word boundary', '#chat- x', [t('channelMention', 'chat'), t('text', '- x')]],
    ['"#" alone is plain', 'a # b', [t('text', 'a # b')]],
    ['user mention', 'hallo @anna_1!', [t('text', 'hallo '), t('userMention', 'anna_1'), t('text', '!')]],
    ['an empty line has no tokens', '', []],
    ['"_" around words is italic, as "/me" sends them', '_winkt allen zu_', [t('italic', 'winkt allen zu')]],
    ['italic words may hold underscores', '_mag snake_case_', [t('italic', 'mag snake_case')]],
    ['underscores inside a word stay as typed', 'snake_case_name', [t('text', 'snake_case_name')]],
    [
      'an underscore mention is no italic',
      '@anna_1 und @bo_2',
      [t('userMention', 'anna_1'), t('text', ' und '), t('userMention', 'bo_2')],
    ],
    ['italic needs text right inside its underscores', '_ lose _', [t('text', '_ lose _')]],
    ['double underscores stay underline', '__u__ _k_', [t('underline', 'u'), t('text', ' '), t('italic', 'k')]],
  ])('%s', (_name, line, tokens) => {
    expect(tokenizeInline(line)).toEqual(tokens);
  });
});

describe('line rules', () => {
  it.each<[string, string, ContentLine[]]>([
    ['heading 1', '# Titel', [{ kind: 'heading', level: 1, text: 'Titel' }]],
    ['heading 2', '## Titel', [{ kind: 'heading', level: 2, text: 'Titel' }]],
    ['heading 3', '### Titel', [{ kind: 'heading', level: 3, text: 'Titel' }]],
    ['four hashes are plain', '#### Titel', [{ kind: 'plain', text: '#### Titel' }]],
    ['"#" directly before a word is plain (or a channel mention)', '#Titel', [{ kind: 'plain', text: '#Titel' }]],
    ['"#" alone is plain', '#', [{ kind: 'plain', text: '#' }]],
    ['"# " without more is plain', '# ', [{ kind: 'plain', text: '# ' }]],
    ['three quote lines form one block', '> a\n> b\n> c', [{ kind: 'quote', rows: ['a', 'b', 'c'] }]],
    [
      'a blank line splits quote blocks',
      '> a\n\n> b',
      [{ kind: 'quote', rows: ['a'] }, { kind: 'empty' }, { kind: 'quote', rows: ['b'] }],
    ],
    [
      'a quote ends at a line without "> "',
      '> a\nb',
      [
        { kind: 'quote', rows: ['a'] },
        { kind: 'plain', text: 'b' },
      ],
    ],
    [
      'bullet rows with hyphen or asterisk',
      '- eins\n* zwei',
      [
        { kind: 'bullet', text: 'eins' },
        { kind: 'bullet', text: 'zwei' },
      ],
    ],
    ['a hyphen without blank is plain', '-eins', [{ kind: 'plain', text: '-eins' }]],
    [
      'numbered rows',
      '1. eins\n12. zwölf',
      [
        { kind: 'numbered', number: '1', text: 'eins' },
        { kind: 'numbered', number: '12', text: 'zwölf' },
      ],
    ],
    ['a number without blank is plain', '1.eins', [{ kind: 'plain', text: '1.eins' }]],
    [
      'a fenced block with its language keeps its lines, blanks and markers as typed',
      'davor\n```ts\n  const a = **b**;\n\n# kein Titel\n```\ndanach',
      [
        { kind: 'plain', text: 'davor' },
        { kind: 'code', language: 'ts', text: '  const a = **b**;\n\n# kein Titel' },
        { kind: 'plain', text: 'danach' },
      ],
    ],
    ['a fenced block without a language', '```\nx\n```', [{ kind: 'code', language: null, text: 'x' }]],
    [
      'a fence may close at the end of the last code line',
      '```c++\nint x;```',
      [{ kind: 'code', language: 'c++', text: 'int x;' }],
    ],
    [
      'an unclosed fence is plain text',
      '```js\n**a**',
      [
        { kind: 'plain', text: '```js' },
        { kind: 'plain', text: '**a**' },
      ],
    ],
    [
      'a fence with more than one word after it opens no block',
      '```zwei Worte\nx\n```',
      [
        { kind: 'plain', text: '```zwei Worte' },
        { kind: 'plain', text: 'x' },
        { kind: 'plain', text: '```' },
      ],
    ],
    [
      'two blocks one after the other',
      '```\na\n```\n```\nb\n```',
      [
        { kind: 'code', language: null, text: 'a' },
        { kind: 'code', language: null, text: 'b' },
      ],
    ],
    [
      'plain lines and an empty line',
      'a\nb\n\nc',
      [{ kind: 'plain', text: 'a' }, { kind: 'plain', text: 'b' }, { kind: 'empty' }, { kind: 'plain', text: 'c' }],
    ],
  ])('%s', (_name, content, lines) => {
    expect(parseLines(content)).toEqual(lines);
  });

  function shown(content: string) {
    return render(<MessageContent content={content} {...contentContext()} />).container.querySelector('.msg-content');
  }

  it('plain lines continue on one visual line; an empty line is a block of its own', () => {
    const joined = shown('a\nb');
    expect(joined).toHaveTextContent(/^ab$/);
    expect(joined?.querySelectorAll('div')).toHaveLength(0);
    const apart = shown('a\n\nb');
    expect(
      [...(apart?.children ?? [])].map((child) => child.tagName + (child.className && `.${child.className}`)),
    ).toEqual(['SPAN', 'DIV.md-empty-line', 'SPAN']);
  });

  it('list rows show their bullet or number before the formatted text', () => {
    const list = shown('1. **eins**\n- zwei');
    const rows = list?.querySelectorAll('.md-list-row') ?? [];
    expect([...rows].map((row) => row.textContent)).toEqual(['1. eins', '• zwei']);
    expect(rows[0]?.querySelector('strong')).toHaveTextContent('eins');
  });

  it('a heading is drawn as a heading, "#" before a known channel as its chip', () => {
    const content = shown('# Hallo\n#allgemein #fremd');
    expect(content?.querySelector('.md-h1')).toHaveTextContent('Hallo');
    expect(screen.getByRole('button', { name: '#allgemein' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: '#fremd' })).toBeNull();
    expect(content).toHaveTextContent('#fremd');
  });
});

describe('emoji-only test', () => {
  const tenEmoji = Array.from({ length: 10 }, () => '😀').join(' ');
  it.each<[string, string, boolean]>([
    ['three Unicode emoji', '😀 🎉 👍', true],
    ['ten emoji', tenEmoji, true],
    ['eleven emoji', `${tenEmoji} 😀`, false],
    ['a known server emoji beside a Unicode one', ':wave: ❤️', true],
    ['a server emoji the server lacks', ':fehlt:', false],
    ['server emoji names are exact', ':Wave:', false],
    ['emoji and a word', '😀 hallo', false],
    ['joined family emoji', '👨‍👩‍👧', true],
    ['empty content', '', false],
    ['blank content', '  \n ', false],
  ])('%s', (_name, content, expected) => {
    expect(isEmojiOnly(content, [wave])).toBe(expected);
  });

  it('draws emoji-only content large and a missing server emoji as text', () => {
    const { container, rerender } = render(<MessageContent content=":wave: 😀" {...contentContext()} />);
    expect(container.querySelector('.msg-content')).toHaveClass('emoji-only');
    expect(screen.getByRole('img', { name: ':wave:' })).toHaveAttribute('src', mediaUrl(wave.url));

    rerender(<MessageContent content=":fehlt: 😀" {...contentContext()} />);
    expect(container.querySelector('.msg-content')).not.toHaveClass('emoji-only');
    expect(container.querySelector('.msg-content')).toHaveTextContent(':fehlt: 😀');
    expect(screen.queryByRole('img')).toBeNull();
  });
});

describe('mentions', () => {
  it.each<[string, string, string, boolean]>([
    ['@everyone is highlighted even with a user called everyone', '@everyone', 'everyone', true],
    ['the own name in other letter case', '@aNNa', 'Anna', true],
    ['another user', '@bernd', 'Anna', false],
  ])('%s', (_name, content, currentUsername, highlighted) => {
    const { container } = render(<MessageContent content={content} {...contentContext({ currentUsername })} />);
    const mention = container.querySelector('.md-mention');
    expect(mention).toHaveTextContent(content);
    expect(mention?.classList.contains('highlighted')).toBe(highlighted);
  });

  it('a role mention takes the colour of the role named alike ignoring case, else the accent', () => {
    const { container } = render(<MessageContent content={'@&mods\n@&Niemand'} {...contentContext()} />);
    const [known, unknown] = container.querySelectorAll('.md-role-mention');
    expect(known).toHaveTextContent('@mods');
    expect(known).toHaveStyle({ color: '#ff0000', background: '#ff000022' });
    expect(unknown).toHaveTextContent('@Niemand');
    expect(unknown).toHaveClass('unknown');
    expect(unknown).not.toHaveAttribute('style');
  });

  it('a channel mention calls back with the channel', async () => {
    const onChannelClick = vi.fn();
    render(<MessageContent content="geh nach #allgemein" {...contentContext({ onChannelClick })} />);
    await userEvent.click(screen.getByRole('button', { name: '#allgemein' }));
    expect(onChannelClick).toHaveBeenCalledWith(general);
  });
});

describe('spoiler text', () => {
  it('is hidden until clicked', async () => {
    const { container } = render(<MessageContent content="Das Ende: ||alle sterben||" {...contentContext()} />);
    const spoiler = container.querySelector('.md-spoiler');
    expect(spoiler).toHaveTextContent('alle sterben');
    expect(spoiler).not.toHaveClass('revealed');
    await userEvent.click(spoiler as Element);
    expect(spoiler).toHaveClass('revealed');
  });
});

describe('stickers and file sizes', () => {
  it.each([
    ['[sticker:st-1:Winkekatze]', { id: 'st-1', name: 'Winkekatze' }],
    ['[sticker:st-1]', { id: 'st-1', name: '' }],
    ['[sticker:st-1:Winkekatze', null],
    ['schau [sticker:st-1:Winkekatze]', null],
  ])('%s is sticker %o', (content, reference) => {
    expect(stickerReference(content)).toEqual(reference);
  });

  it.each([
    [1536, 2],
    [400, 0],
    [512, 1],
    [0, 0],
    [1048576, 1024],
  ])('%i bytes show as %iKB', (size, kb) => {
    expect(fileSizeKb(size)).toBe(kb);
  });
});
