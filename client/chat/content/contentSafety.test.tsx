// Message text never becomes markup: whatever is typed, the drawn content holds only the elements
// the renderer makes itself, no handler attributes, and links to http(s) addresses alone.
import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { config } from '../../core/config';
import { MessageContent } from './renderMessageContent';
import { contentContext } from './testContext';

const ALLOWED_TAGS = new Set(['DIV', 'SPAN', 'PRE', 'CODE', 'STRONG', 'EM', 'U', 'S', 'A', 'BUTTON', 'IMG']);
const ALLOWED_ATTRIBUTES = new Set([
  'class',
  'style',
  'href',
  'target',
  'rel',
  'type',
  'src',
  'alt',
  'title',
  'aria-label',
  'role',
]);

const PAYLOADS = [
  '<img src=x onerror=alert(1)>',
  '<script>alert(1)</script>',
  '</script><script>alert(1)</script>',
  'javascript:alert(1)',
  '"><svg onload=alert(1)>',
  "'><iframe src=javascript:alert(1)>",
  '<style>body{display:none}</style>',
  'data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==',
];

/** Every place a rule takes text from: emphasis, code, spoiler, headings, quotes, lists, mentions. */
const POSITIONS: ((payload: string) => string)[] = [
  (p) => p,
  (p) => `**${p}**`,
  (p) => `*${p}*`,
  (p) => `__${p}__`,
  (p) => `~~${p}~~`,
  (p) => `||${p}||`,
  (p) => `\`${p}\``,
  (p) => `\`\`\`${p}\`\`\``,
  (p) => `# ${p}`,
  (p) => `> ${p}`,
  (p) => `- ${p}`,
  (p) => `1. ${p}`,
  (p) => `@&${p}`,
  (p) => `#${p}`,
  (p) => `@${p}`,
  (p) => `:${p}:`,
  (p) => `[x](${p})`,
  (p) => `https://x.de/${p}`,
  (p) => `http://${p}`,
  (p) => `**${p}`,
  (p) => `||${p}`,
  (p) => `\`\`\`${p}`,
  (p) => `_${p}_`,
  (p) => `\`\`\`\n${p}\n\`\`\``,
  (p) => `\`\`\`\n${p}\n${p}\`\`\``,
  (p) => `\`\`\`\n${p}`,
];

const CORPUS = PAYLOADS.flatMap((payload) => POSITIONS.map((position) => position(payload)));

function withoutMarkers(text: string): string {
  return text.replace(/[\s*_~|`:@&#>•-]/gu, '');
}

function isHttp(address: string): boolean {
  return /^https?:\/\//u.test(address);
}

describe('message text cannot inject markup', () => {
  it.each(CORPUS)('%s', (content) => {
    const { container } = render(<MessageContent content={content} {...contentContext()} />);
    const drawn = container.querySelector('.msg-content');
    expect(drawn).not.toBeNull();

    for (const element of drawn?.querySelectorAll('*') ?? []) {
      expect(ALLOWED_TAGS).toContain(element.tagName);
      for (const attribute of element.attributes) expect(ALLOWED_ATTRIBUTES).toContain(attribute.name);
    }
    for (const link of drawn?.querySelectorAll('a') ?? []) {
      expect(isHttp(link.getAttribute('href') ?? '')).toBe(true);
      expect(link).toHaveAttribute('rel', 'noopener noreferrer');
      expect(link).toHaveAttribute('target', '_blank');
    }
    // The only pictures are the server's own emojis behind the API base URL.
    for (const image of drawn?.querySelectorAll('img') ?? []) {
      expect(image.getAttribute('src')?.startsWith(`${config.apiBaseUrl}/uploads/`)).toBe(true);
    }
    // Nothing typed is lost: apart from the markers the rules consume, every character is still text.
    expect(withoutMarkers(drawn?.textContent ?? '')).toContain(withoutMarkers(content));
  });

  it('a link made from the text keeps it as plain text and points only at the address', () => {
    const { container } = render(
      <MessageContent content={'https://x.de/"><svg onload=alert(1)>'} {...contentContext()} />,
    );
    const link = container.querySelector('a');
    expect(link).toHaveAttribute('href', 'https://x.de/"><svg');
    expect(container.querySelector('svg')).toBeNull();
    expect(container).toHaveTextContent('https://x.de/"><svg onload=alert(1)>');
  });
});
