import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Poll } from '../../core/records';
import { PollCard } from './PollCard';

const poll = (fields: Partial<Poll> = {}): Poll => ({
  id: 'p-1',
  options: [
    {
      id: 'o-1',
      text: 'Pizza',
      emoji: '🍕',
      votes: 3,
      voted_by_me: true,
      voters: [{ username: 'bob' }, { username: 'carl' }],
    },
    { id: 'o-2', text: 'Salat', votes: 1 },
  ],
  ...fields,
});

const optionButtons = () => screen.getAllByRole('button').filter((button) => button.classList.contains('poll-option'));

describe('poll card', () => {
  it('shows tags, shares, my vote, voters and the total', () => {
    render(
      <PollCard
        poll={poll({ allow_multiple: true, anonymous: true })}
        canClose={false}
        onVote={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    expect(screen.getByText('Mehrfachauswahl')).toBeInTheDocument();
    expect(screen.getByText('Anonym')).toBeInTheDocument();
    const [mine, other] = optionButtons();
    expect(mine).toHaveClass('poll-option-mine');
    expect(mine?.textContent).toBe('✓🍕 Pizza3 · 75%');
    expect(mine).toHaveAttribute('title', 'bob, carl');
    expect(other?.textContent).toBe('Salat1 · 25%');
    expect(other).not.toHaveAttribute('title');
    expect(mine?.querySelector('.poll-bar')).toHaveStyle({ width: '75%' });
    expect(screen.getByText('4 Stimmen')).toBeInTheDocument();
  });

  it('with no votes every option shows 0 % and the footer reads in the plural', () => {
    const empty = poll({
      options: [
        { id: 'a', text: 'A', votes: 0 },
        { id: 'b', text: 'B', votes: 0 },
      ],
    });
    render(<PollCard poll={empty} canClose={false} onVote={vi.fn()} onClose={vi.fn()} />);
    expect(optionButtons().map((button) => button.textContent)).toEqual(['A0 · 0%', 'B0 · 0%']);
    expect(screen.getByText('0 Stimmen')).toBeInTheDocument();
  });

  it('one vote reads "Stimme"', () => {
    render(
      <PollCard
        poll={poll({ options: [{ id: 'a', text: 'A', votes: 1 }] })}
        canClose={false}
        onVote={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    expect(screen.getByText('1 Stimme')).toBeInTheDocument();
  });

  it('shows the time left until the end', () => {
    const expiresAt = new Date(Date.now() + 20 * 60_000 + 10_000).toISOString();
    render(<PollCard poll={poll({ expires_at: expiresAt })} canClose={false} onVote={vi.fn()} onClose={vi.fn()} />);
    expect(screen.getByText('Endet in 20 Min.')).toBeInTheDocument();
  });

  it('a running vote disables its option and blocks further votes of the card', async () => {
    let finish: () => void = () => undefined;
    const onVote = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    render(<PollCard poll={poll()} canClose={false} onVote={onVote} onClose={vi.fn()} />);
    const [first, second] = optionButtons();

    await userEvent.click(first as HTMLElement);
    expect(first).toBeDisabled();
    await userEvent.click(second as HTMLElement);
    expect(onVote).toHaveBeenCalledTimes(1);

    finish();
    await vi.waitFor(() => expect(first).toBeEnabled());
    await userEvent.click(second as HTMLElement);
    expect(onVote).toHaveBeenLastCalledWith('o-2');
  });

  it('a closed poll shows "Beendet", takes no votes and offers no end', async () => {
    const onVote = vi.fn(() => Promise.resolve());
    render(
      <PollCard
        poll={poll({ closed: true, expires_at: new Date(Date.now() + 3_600_000).toISOString() })}
        canClose
        onVote={onVote}
        onClose={vi.fn()}
      />,
    );
    expect(screen.getByText('Beendet')).toHaveClass('poll-tag-closed');
    expect(screen.queryByText(/Endet in/)).toBeNull();
    expect(optionButtons()[0]).toHaveClass('poll-option-closed');
    await userEvent.click(optionButtons()[0] as HTMLElement);
    expect(onVote).not.toHaveBeenCalled();
    expect(screen.queryByRole('button', { name: 'Umfrage beenden' })).toBeNull();
  });

  it.each([
    [true, true],
    [false, false],
  ])('with the right to end (%s) the end button shows: %s', async (canClose, shown) => {
    const onClose = vi.fn();
    render(<PollCard poll={poll()} canClose={canClose} onVote={vi.fn()} onClose={onClose} />);
    const button = screen.queryByRole('button', { name: 'Umfrage beenden' });
    expect(button !== null).toBe(shown);
    if (button) {
      expect(button).toHaveClass('poll-close-btn');
      await userEvent.click(button);
      expect(onClose).toHaveBeenCalledOnce();
    }
  });
});
