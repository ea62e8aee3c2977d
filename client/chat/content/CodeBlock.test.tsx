import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { COPY_NOTICE_MS } from './CodeBlock';
import { MessageContent } from './renderMessageContent';
import { contentContext } from './testContext';

afterEach(() => vi.useRealTimers());

const CODE = '  const link = "https://x.de"; // **nicht fett** @Anna :wave: #allgemein 😀\n\n\tein Tab';

function showBlock(content = `Schau:\n\`\`\`ts\n${CODE}\n\`\`\`\nEnde`) {
  const { container } = render(<MessageContent content={content} {...contentContext()} />);
  return container.querySelector('.md-code-frame') as HTMLElement;
}

describe('fenced code blocks', () => {
  it('show the code exactly as typed, with no mark-up, mention, emoji or link inside', () => {
    const block = showBlock();
    const code = block.querySelector('pre > code');
    expect(code?.textContent).toBe(CODE);
    expect(code?.children).toHaveLength(0);
    expect(block.querySelector('.md-code-language')).toHaveTextContent('ts');
    // The text around the block keeps its own rules.
    expect(screen.getByText('Schau:')).toBeInTheDocument();
    expect(screen.getByText('Ende')).toBeInTheDocument();
  });

  it('an unclosed fence shows its lines as text, with nothing of it turned into a block', () => {
    const { container } = render(<MessageContent content={'```js\n<b>x</b>'} {...contentContext()} />);
    expect(container.querySelector('.md-code-frame')).toBeNull();
    expect(container.querySelector('b')).toBeNull();
    expect(container.querySelector('.msg-content')).toHaveTextContent('```js<b>x</b>');
  });

  it('the copy button puts the code on the clipboard and says so for a moment', async () => {
    const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const block = showBlock();
    const button = within(block).getByRole('button', { name: 'Code kopieren' });
    expect(button).toHaveTextContent('Kopieren');

    await user.click(button);
    expect(await navigator.clipboard.readText()).toBe(CODE);
    expect(button).toHaveTextContent('Kopiert ✓');
    expect(within(block).getByRole('status')).toHaveTextContent('Code kopiert');

    act(() => {
      vi.advanceTimersByTime(COPY_NOTICE_MS);
    });
    expect(button).toHaveTextContent('Kopieren');
    expect(within(block).getByRole('status')).toHaveTextContent('');
  });

  it('a clipboard that refuses is told in German, and the code stays', async () => {
    const user = userEvent.setup();
    vi.spyOn(navigator.clipboard, 'writeText').mockRejectedValue(new Error('denied'));
    const block = showBlock();
    const button = within(block).getByRole('button', { name: 'Code kopieren' });

    await user.click(button);
    expect(button).toHaveTextContent('Nicht kopiert');
    expect(within(block).getByRole('status')).toHaveTextContent('Der Code konnte nicht kopiert werden');
    expect(block.querySelector('pre > code')?.textContent).toBe(CODE);
  });
});

describe('"/me" messages', () => {
  it('show their words in italics without the underscores', () => {
    const { container } = render(<MessageContent content="_winkt allen zu_" {...contentContext()} />);
    expect(container.querySelector('.msg-content em')).toHaveTextContent(/^winkt allen zu$/);
    expect(container.querySelector('.msg-content')).toHaveTextContent(/^winkt allen zu$/);
  });
});
