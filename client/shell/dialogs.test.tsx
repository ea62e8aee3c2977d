import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { confirmDialog, DialogHost, promptDialog } from './dialogs';

describe('dialogs without a host', () => {
  it('answer false and null at once', async () => {
    await expect(confirmDialog('Sicher?')).resolves.toBe(false);
    await expect(promptDialog('Name?')).resolves.toBeNull();
  });
});

describe('dialogs', () => {
  it('a confirm dialog shows its defaults, focuses confirm and yields true on Enter', async () => {
    render(<DialogHost />);
    let answer: Promise<boolean> = Promise.resolve(false);
    act(() => {
      answer = confirmDialog('Zeile eins\nZeile zwei');
    });

    expect(screen.getByRole('dialog', { name: 'Bestätigen' })).toBeInTheDocument();
    expect(screen.getByText(/Zeile eins/).textContent).toBe('Zeile eins\nZeile zwei');
    expect(screen.getByRole('button', { name: 'OK' })).toHaveFocus();
    expect(screen.getByRole('button', { name: 'Abbrechen' })).toBeInTheDocument();
    await userEvent.keyboard('{Enter}');

    await expect(answer).resolves.toBe(true);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    ['Escape', async () => userEvent.keyboard('{Escape}')],
    ['the cancel button', async () => userEvent.click(screen.getByRole('button', { name: 'Nein' }))],
  ])('%s cancels a prompt with null', async (_name, cancel) => {
    render(<DialogHost />);
    let answer: Promise<string | null> = Promise.resolve('');
    act(() => {
      answer = promptDialog('Wie heißt er?', { title: 'Name', cancelLabel: 'Nein', defaultValue: 'Alpha' });
    });
    expect(screen.getByRole('textbox')).toHaveFocus();
    expect(screen.getByRole('textbox')).toHaveValue('Alpha');

    await cancel();

    await expect(answer).resolves.toBeNull();
  });

  it('a prompt yields the typed text with its own labels', async () => {
    render(<DialogHost />);
    let answer: Promise<string | null> = Promise.resolve(null);
    act(() => {
      answer = promptDialog('Servername:', {
        title: 'Server erstellen',
        placeholder: 'Mein Server',
        confirmLabel: 'Los',
      });
    });
    await userEvent.type(screen.getByPlaceholderText('Mein Server'), '  Runde ');
    await userEvent.click(screen.getByRole('button', { name: 'Los' }));
    await expect(answer).resolves.toBe('  Runde ');
  });

  it('a new request replaces the shown one, which counts as cancelled', async () => {
    render(<DialogHost />);
    let first: Promise<boolean> = Promise.resolve(true);
    let second: Promise<boolean> = Promise.resolve(false);
    act(() => {
      first = confirmDialog('Erste Frage');
    });
    act(() => {
      second = confirmDialog('Zweite Frage', { danger: true, confirmLabel: 'Löschen' });
    });

    await expect(first).resolves.toBe(false);
    expect(screen.queryByText('Erste Frage')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Löschen' }));
    await expect(second).resolves.toBe(true);
  });
});
