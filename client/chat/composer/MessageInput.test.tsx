import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Role } from '../../core/records';
import type { MentionUser } from './mentions';
import { MessageInput } from './MessageInput';
import { SLASH_COMMANDS } from './slashCommands';

const users: MentionUser[] = ['Anna', 'andreas', 'Bert'].map((username) => ({ id: `u-${username}`, username }));
const roles: Role[] = [
  { id: 'r-1', name: 'Admins', color: '#ff0000', position: 2, mentionable: true },
  { id: 'r-2', name: 'everyone', color: '#99aab5', position: 0, mentionable: true },
];

function Harness({
  onSubmit,
  isOwner = false,
  disabled = false,
}: {
  onSubmit: () => void;
  isOwner?: boolean;
  disabled?: boolean;
}) {
  const [value, setValue] = useState('');
  const inputRef = useRef<HTMLTextAreaElement>(null);
  return (
    <MessageInput
      value={value}
      onChange={setValue}
      onSubmit={onSubmit}
      placeholder="Nachricht in #allgemein"
      users={users}
      roles={roles}
      commands={SLASH_COMMANDS}
      isOwner={isOwner}
      disabled={disabled}
      inputRef={inputRef}
    />
  );
}

function setUp(options: { isOwner?: boolean; disabled?: boolean } = {}) {
  const onSubmit = vi.fn();
  render(<Harness onSubmit={onSubmit} {...options} />);
  const input = screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Nachricht in #allgemein' });
  return { onSubmit, input, user: userEvent.setup() };
}

const options = (list: string) =>
  within(screen.getByRole('listbox', { name: list }))
    .getAllByRole('option')
    .map((option) => [option.textContent, option.getAttribute('aria-selected')]);

describe('message input', () => {
  it('Enter sends, Shift+Enter starts a new line', async () => {
    const { onSubmit, input, user } = setUp();
    await user.type(input, 'Hallo{Shift>}{Enter}{/Shift}Welt');
    expect(input.value).toBe('Hallo\nWelt');
    expect(onSubmit).not.toHaveBeenCalled();
    await user.keyboard('{Enter}');
    expect(onSubmit).toHaveBeenCalledOnce();
    expect(input.value).toBe('Hallo\nWelt');
  });

  it('lists members and roles after "@", moves the highlight within the list and Tab takes it', async () => {
    const { onSubmit, input, user } = setUp();
    await user.type(input, 'hallo  welt');
    await user.type(input, '@', { initialSelectionStart: 6, initialSelectionEnd: 6 });

    const dropdown = screen.getByRole('listbox', { name: 'Erwähnungen' });
    expect(dropdown).toHaveClass('mention-dropdown');
    expect(within(dropdown).getByText('Mitglieder')).toBeInTheDocument();
    expect(within(dropdown).getByText('Rollen')).toBeInTheDocument();
    expect(options('Erwähnungen')).toEqual([
      ['AAnna', 'true'],
      ['Aandreas', 'false'],
      ['BBert', 'false'],
      ['@Admins', 'false'],
    ]);

    await user.keyboard('a');
    expect(options('Erwähnungen').map(([text]) => text)).toEqual(['AAnna', 'Aandreas', '@Admins']);
    await user.keyboard('{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}');
    expect(options('Erwähnungen').map(([, selected]) => selected)).toEqual(['false', 'false', 'true']);
    await user.keyboard('{ArrowUp}{Tab}');

    expect(input.value).toBe('hallo @andreas  welt');
    expect(input).toHaveFocus();
    expect(input.selectionStart).toBe('hallo @andreas '.length);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it('Enter takes the highlighted role; with no match it does nothing; after Escape it sends', async () => {
    const { onSubmit, input, user } = setUp();
    await user.type(input, '@adm{Enter}');
    expect(input.value).toBe('@&Admins ');
    expect(onSubmit).not.toHaveBeenCalled();

    await user.type(input, '@zz{Enter}');
    expect(input.value).toBe('@&Admins @zz');
    expect(onSubmit).not.toHaveBeenCalled();

    await user.type(input, '@an');
    expect(screen.getByRole('listbox', { name: 'Erwähnungen' })).toBeInTheDocument();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('listbox')).toBeNull();
    await user.keyboard('{Enter}');
    expect(onSubmit).toHaveBeenCalledOnce();
  });

  it('hovering highlights a suggestion and a click takes it', async () => {
    const { input, user } = setUp();
    await user.type(input, '@');
    const bert = screen.getByRole('option', { name: /Bert/ });
    await user.hover(bert);
    expect(bert).toHaveAttribute('aria-selected', 'true');
    await user.click(bert);
    expect(input.value).toBe('@Bert ');
    expect(input).toHaveFocus();
  });

  it('lists commands after "/" with usage, description and the admin mark; Tab completes, Escape empties', async () => {
    const { onSubmit, input, user } = setUp({ isOwner: true });
    await user.type(input, '/s');
    expect(within(screen.getByRole('listbox', { name: 'Befehle' })).getByText('Befehle')).toBeInTheDocument();
    expect(options('Befehle')).toEqual([
      ['//spoiler <text>Text als Spoiler verstecken', 'true'],
      ['//shrugShrug-Emoji senden', 'false'],
      ['//slowmode <sekunden>Slowmode für diesen Kanal setzen (0 = aus)ADMIN', 'false'],
    ]);

    await user.keyboard('{ArrowDown}{Tab}');
    expect(input.value).toBe('/shrug');
    await user.clear(input);
    await user.type(input, '/sp{Tab}');
    expect(input.value).toBe('/spoiler ');
    expect(screen.queryByRole('listbox')).toBeNull();

    await user.clear(input);
    await user.type(input, '/me');
    await user.keyboard('{Escape}');
    expect(input.value).toBe('');

    await user.type(input, '/shrug{Enter}');
    expect(onSubmit).toHaveBeenCalledOnce();
  });

  it('a member is never offered admin commands', async () => {
    const { input, user } = setUp();
    await user.type(input, '/');
    expect(screen.getAllByRole('option')).toHaveLength(7);
    expect(screen.getByText('/nick <name>')).toBeInTheDocument();
    for (const usage of ['/kick @user', '/ban @user [grund]', '/slowmode <sekunden>'])
      expect(screen.queryByText(usage)).toBeNull();
    expect(screen.queryByText('ADMIN')).toBeNull();
  });

  it('grows with its content up to 200 pixels, then scrolls', async () => {
    const { input, user } = setUp();
    let contentHeight = 60;
    Object.defineProperty(input, 'scrollHeight', { configurable: true, get: () => contentHeight });
    await user.type(input, 'a');
    expect(input.style.height).toBe('60px');
    expect(input.style.overflowY).toBe('hidden');
    contentHeight = 340;
    await user.type(input, 'b');
    expect(input.style.height).toBe('200px');
    expect(input.style.overflowY).toBe('auto');
  });

  it('is disabled when the user may not write', () => {
    const { input } = setUp({ disabled: true });
    expect(input).toBeDisabled();
  });
});
