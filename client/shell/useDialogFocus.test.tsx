import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { DialogFrame } from './DialogFrame';
import { confirmDialog, DialogHost } from './dialogs';

/** A page with an opener button and the dialog it opens; `content` fills the dialog. */
function Page({ content, onClose = () => undefined }: { content: ReactNode; onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button">Davor</button>
      <button type="button" onClick={() => setOpen(true)}>
        Öffnen
      </button>
      {open ? (
        <DialogFrame
          label="Fenster"
          onClose={() => {
            onClose();
            setOpen(false);
          }}
        >
          {content}
        </DialogFrame>
      ) : null}
    </>
  );
}

const threeControls = (
  <>
    <input aria-label="Name" />
    <button type="button" disabled>
      Gesperrt
    </button>
    <button type="button" hidden>
      Versteckt
    </button>
    <button type="button">Abbrechen</button>
    <button type="button">Speichern</button>
  </>
);

async function openWithKeyboard(content: ReactNode, onClose?: () => void) {
  render(<Page content={content} onClose={onClose} />);
  screen.getByRole('button', { name: 'Öffnen' }).focus();
  await userEvent.keyboard('{Enter}');
  return screen.getByRole('dialog', { name: 'Fenster' });
}

describe('a dialog on the keyboard', () => {
  it('takes the focus on its first control and keeps Tab and Shift+Tab inside', async () => {
    await openWithKeyboard(threeControls);
    const name = screen.getByRole('textbox', { name: 'Name' });
    expect(name).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole('button', { name: 'Abbrechen' })).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole('button', { name: 'Speichern' })).toHaveFocus();
    await userEvent.tab();
    expect(name).toHaveFocus();
    await userEvent.tab({ shift: true });
    expect(screen.getByRole('button', { name: 'Speichern' })).toHaveFocus();
  });

  it('closes on Escape and gives the focus back to what opened it', async () => {
    const onClose = vi.fn();
    await openWithKeyboard(threeControls, onClose);
    await userEvent.tab();
    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledOnce();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Öffnen' })).toHaveFocus();
  });

  it('without controls holds the focus on its box', async () => {
    const dialog = await openWithKeyboard(<p>Nur Text</p>);
    expect(dialog).toHaveFocus();
    await userEvent.tab();
    expect(dialog).toHaveFocus();
    await userEvent.tab({ shift: true });
    expect(dialog).toHaveFocus();
  });

  it('is modal to assistive technology', async () => {
    const dialog = await openWithKeyboard(threeControls);
    expect(dialog).toHaveAttribute('aria-modal', 'true');
  });

  it('lets a confirmation over it answer Escape alone, then has the focus back', async () => {
    const onClose = vi.fn();
    let answer: Promise<boolean> = Promise.resolve(true);
    const asking = (
      <button
        type="button"
        onClick={() => {
          answer = confirmDialog('Wirklich?', { title: 'Frage' });
        }}
      >
        Löschen
      </button>
    );
    render(
      <>
        <Page content={asking} onClose={onClose} />
        <DialogHost />
      </>,
    );
    screen.getByRole('button', { name: 'Öffnen' }).focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: 'Löschen' })).toHaveFocus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: 'OK' })).toHaveFocus();

    // Tab stays in the confirmation, which lies on top.
    await userEvent.tab();
    expect(screen.getByRole('button', { name: 'Abbrechen' })).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole('button', { name: 'OK' })).toHaveFocus();

    await userEvent.keyboard('{Escape}');
    await expect(answer).resolves.toBe(false);
    expect(screen.queryByRole('dialog', { name: 'Frage' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Fenster' })).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Löschen' })).toHaveFocus();

    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledOnce();
    expect(screen.getByRole('button', { name: 'Öffnen' })).toHaveFocus();
  });

  it('in a confirmation, Enter on the cancel button cancels', async () => {
    render(<DialogHost />);
    let answer: Promise<boolean> = Promise.resolve(true);
    act(() => {
      answer = confirmDialog('Wirklich?');
    });
    await userEvent.tab();
    expect(screen.getByRole('button', { name: 'Abbrechen' })).toHaveFocus();
    await userEvent.keyboard('{Enter}');
    await expect(answer).resolves.toBe(false);
  });
});
