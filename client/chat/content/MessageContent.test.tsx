import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { MessageContent } from './renderMessageContent';
import { contentContext, general, mods } from './testContext';

describe('memoised message content', () => {
  it('formats again when the roles, channels or user name change', () => {
    const { container, rerender } = render(<MessageContent content="@&Mods #allgemein @bernd" {...contentContext()} />);
    expect(container.querySelector('.md-role-mention')).toHaveStyle({ color: '#ff0000' });

    rerender(
      <MessageContent
        content="@&Mods #allgemein @bernd"
        {...contentContext({ roles: [{ ...mods, color: '#00ff00' }], channels: [], currentUsername: 'Bernd' })}
      />,
    );
    expect(container.querySelector('.md-role-mention')).toHaveStyle({ color: '#00ff00' });
    expect(screen.queryByRole('button', { name: '#allgemein' })).toBeNull();
    expect(container.querySelector('.md-mention')).toHaveClass('highlighted');
  });

  it('calls the newest channel callback even when nothing else changed', async () => {
    const first = vi.fn();
    const second = vi.fn();
    const context = contentContext({ onChannelClick: first });
    const { rerender } = render(<MessageContent content="#allgemein" {...context} />);
    rerender(<MessageContent content="#allgemein" {...context} onChannelClick={second} />);
    await userEvent.click(screen.getByRole('button', { name: '#allgemein' }));
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith(general);
  });
});
