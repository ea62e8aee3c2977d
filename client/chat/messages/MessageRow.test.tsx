import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { config } from '../../core/config';
import { MessageList } from './MessageList';
import type { ListMessage } from './messageRows';
import { chatMessage, rowContext } from './testRows';

const picture = 'https://bilder.example.org/bot.png?groesse=64';

function list(messages: ListMessage[], context = rowContext()) {
  render(
    <MessageList
      messages={messages}
      conversation={{ kind: 'channel', name: 'allgemein' }}
      conversationKey="channel:c-1"
      unreadCount={null}
      highlightedMessage={null}
      stickToBottom
      onStickChange={() => undefined}
      editing={null}
      context={context}
    />,
  );
  return context;
}

const row = (id: string) => document.getElementById(`msg-${id}`)!;

describe('a post from a webhook', () => {
  it('under a member’s name carries the badge, the member’s own message does not', () => {
    list([
      chatMessage('m-bob', 0, { avatar: '/uploads/bob.png' }),
      chatMessage('m-hook', 1, { user_id: 'w-1', webhook_id: 'w-1', username: 'bob', avatar: '/uploads/bob.png' }),
    ]);
    expect(within(row('m-hook')).getByText('WEBHOOK')).toBeVisible();
    expect(within(row('m-hook')).getByText('bob')).toBeVisible();
    expect(within(row('m-bob')).queryByText('WEBHOOK')).toBeNull();
    // Not folded under bob's message although name and picture are bob's.
    expect(row('m-hook').classList.contains('grouped')).toBe(false);
  });

  it('shows the picture it names at that very address, a stored picture behind the API', () => {
    list([
      chatMessage('m-hook', 0, { user_id: 'w-1', webhook_id: 'w-1', username: 'Baubot', avatar: picture }),
      chatMessage('m-other', 10, { user_id: 'u-stranger', username: 'fremd', avatar: '/uploads/fremd.png' }),
    ]);
    expect(within(row('m-hook')).getByRole('img', { name: 'Baubot' })).toHaveAttribute('src', picture);
    expect(within(row('m-other')).getByRole('img', { name: 'fremd' })).toHaveAttribute(
      'src',
      `${config.apiBaseUrl}/uploads/fremd.png`,
    );
  });

  it('offers no profile to open: a webhook is no account', async () => {
    const context = list([chatMessage('m-hook', 0, { user_id: 'w-1', webhook_id: 'w-1', username: 'Baubot' })]);
    expect(within(row('m-hook')).queryByRole('button', { name: /Baubot/ })).toBeNull();
    await userEvent.click(within(row('m-hook')).getByText('Baubot'));
    await userEvent.click(row('m-hook').querySelector('.avatar')!);
    expect(context.actions.openProfile).not.toHaveBeenCalled();
  });
});

it('a member’s name opens the profile and shows no badge', async () => {
  const context = list([chatMessage('m-bob', 0)]);
  await userEvent.click(screen.getByRole('button', { name: 'bob' }));
  expect(context.actions.openProfile).toHaveBeenCalledWith('u-bob');
  expect(screen.queryByText('WEBHOOK')).toBeNull();
});
