import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Channel, Server } from '../core/records';
import { ChannelContextMenu } from './ChannelContextMenu';
import { ServerContextMenu } from './ServerContextMenu';

const server: Server = { id: 's-1', name: 'Alpha', owner_id: 'u-me', invite_code: 'abc' };
const channel: Channel = { id: 'c-1', server_id: 's-1', name: 'allgemein', type: 'text', position: 0 };

const labels = () => screen.getAllByRole('menuitem').map((item) => item.textContent);

describe('the server menu', () => {
  it.each([
    { ownedByMe: true, selected: true, settings: true, leave: false },
    { ownedByMe: true, selected: false, settings: false, leave: false },
    { ownedByMe: false, selected: true, settings: false, leave: true },
  ])(
    'owned $ownedByMe, open $selected: settings $settings, leave $leave',
    ({ ownedByMe, selected, settings, leave }) => {
      render(
        <ServerContextMenu
          x={0}
          y={0}
          server={server}
          muted={false}
          ownedByMe={ownedByMe}
          selected={selected}
          onMute={vi.fn()}
          onOpenSettings={vi.fn()}
          onLeave={vi.fn()}
          onClose={vi.fn()}
        />,
      );
      expect(labels().includes('⚙️ Server-Einstellungen')).toBe(settings);
      expect(labels().includes('🚪 Server verlassen')).toBe(leave);
    },
  );

  it('opens the server settings', async () => {
    const onOpenSettings = vi.fn();
    render(
      <ServerContextMenu
        x={0}
        y={0}
        server={server}
        muted={false}
        ownedByMe
        selected
        onMute={vi.fn()}
        onOpenSettings={onOpenSettings}
        onLeave={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    await userEvent.click(screen.getByRole('menuitem', { name: '⚙️ Server-Einstellungen' }));
    expect(onOpenSettings).toHaveBeenCalledOnce();
  });
});

describe('the channel menu', () => {
  function show(isOwner: boolean) {
    const callbacks = { onOpen: vi.fn(), onSetLevel: vi.fn(), onEdit: vi.fn(), onDelete: vi.fn(), onClose: vi.fn() };
    render(<ChannelContextMenu x={0} y={0} channel={channel} level="all" isOwner={isOwner} {...callbacks} />);
    return callbacks;
  }

  it('offers the owner the settings before the deletion', async () => {
    const callbacks = show(true);
    expect(labels().slice(-2)).toEqual(['⚙️ Kanal-Einstellungen', '🗑️ Kanal löschen']);
    await userEvent.click(screen.getByRole('menuitem', { name: '⚙️ Kanal-Einstellungen' }));
    expect(callbacks.onEdit).toHaveBeenCalledOnce();
    expect(callbacks.onDelete).not.toHaveBeenCalled();
  });

  it('offers members neither', () => {
    show(false);
    expect(labels()).not.toContain('⚙️ Kanal-Einstellungen');
    expect(labels()).not.toContain('🗑️ Kanal löschen');
  });
});
