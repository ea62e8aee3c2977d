import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { CreatePollDialog } from './CreatePollDialog';

function open() {
  const onCreate = vi.fn();
  const onClose = vi.fn();
  render(<CreatePollDialog onCreate={onCreate} onClose={onClose} />);
  return { onCreate, onClose, create: () => screen.getByRole('button', { name: 'Erstellen' }) };
}

describe('create-poll dialog', () => {
  it('starts with a focused question and two options', () => {
    open();
    expect(screen.getByRole('heading', { name: '📊 Umfrage erstellen' })).toBeInTheDocument();
    expect(screen.getByPlaceholderText('Was möchtest du fragen?')).toHaveFocus();
    expect(screen.getByPlaceholderText('Option 1')).toBeInTheDocument();
    expect(screen.getByPlaceholderText('Option 2')).toBeInTheDocument();
    expect(screen.queryByTitle('Entfernen')).toBeNull();
  });

  it.each([
    ['a question of blanks', '   ', ['Ja', 'Nein']],
    ['one non-blank option', 'Pizza?', ['Ja', '  ']],
  ])('refuses %s', async (_name, question, options) => {
    const { create } = open();
    await userEvent.type(screen.getByPlaceholderText('Was möchtest du fragen?'), question);
    await userEvent.type(screen.getByPlaceholderText('Option 1'), options[0] as string);
    await userEvent.type(screen.getByPlaceholderText('Option 2'), options[1] as string);
    expect(create()).toBeDisabled();
  });

  it('cuts an option at 80 characters and the question at 300', async () => {
    open();
    const option = screen.getByPlaceholderText('Option 1');
    await userEvent.click(option);
    await userEvent.paste('o'.repeat(81));
    expect(option).toHaveValue('o'.repeat(80));
    const question = screen.getByPlaceholderText('Was möchtest du fragen?');
    await userEvent.click(question);
    await userEvent.paste('q'.repeat(301));
    expect(question).toHaveValue('q'.repeat(300));
  });

  it('adds options up to ten and removes them down to two', async () => {
    open();
    const add = () => screen.queryByRole('button', { name: '+ Option hinzufügen' });
    for (let count = 2; count < 10; count += 1) await userEvent.click(add() as HTMLElement);
    expect(screen.getByPlaceholderText('Option 10')).toBeInTheDocument();
    expect(add()).toBeNull();
    expect(screen.getAllByTitle('Entfernen')).toHaveLength(10);
    for (let count = 10; count > 2; count -= 1)
      await userEvent.click(screen.getAllByTitle('Entfernen')[0] as HTMLElement);
    expect(screen.queryByTitle('Entfernen')).toBeNull();
  });

  it('hands the trimmed values over and closes', async () => {
    const { onCreate, onClose, create } = open();
    await userEvent.type(screen.getByPlaceholderText('Was möchtest du fragen?'), '  Pizza?  ');
    await userEvent.click(screen.getByRole('button', { name: '+ Option hinzufügen' }));
    await userEvent.type(screen.getByPlaceholderText('Option 1'), ' Ja ');
    await userEvent.type(screen.getByPlaceholderText('Option 3'), 'Nein');
    await userEvent.click(screen.getByLabelText('Mehrfachauswahl erlauben'));
    await userEvent.selectOptions(screen.getByLabelText('Zeitlimit'), '3 Tage');
    await userEvent.click(create());
    expect(onCreate).toHaveBeenCalledWith({
      question: 'Pizza?',
      options: ['Ja', 'Nein'],
      allowMultiple: true,
      anonymous: false,
      durationHours: 72,
    });
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('offers the time limits in order, none by default', () => {
    open();
    const select = screen.getByLabelText('Zeitlimit');
    expect(select).toHaveValue('');
    expect([...select.querySelectorAll('option')].map((option) => option.textContent)).toEqual([
      'Kein Zeitlimit',
      '1 Stunde',
      '8 Stunden',
      '1 Tag',
      '3 Tage',
      '7 Tage',
    ]);
  });
  it.each([
    ['closes once the poll is handed on', undefined, 1],
    ['stays open with what was typed when nothing was sent', false, 0],
  ])('%s', async (_name, answer, closes) => {
    const onCreate = vi.fn(() => answer);
    const onClose = vi.fn();
    render(<CreatePollDialog onCreate={onCreate} onClose={onClose} />);
    await userEvent.type(screen.getByPlaceholderText('Was möchtest du fragen?'), 'Pizza?');
    await userEvent.type(screen.getByPlaceholderText('Option 1'), 'Ja');
    await userEvent.type(screen.getByPlaceholderText('Option 2'), 'Nein');
    await userEvent.click(screen.getByRole('button', { name: 'Erstellen' }));
    expect(onCreate).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(closes);
    expect(screen.getByPlaceholderText('Was möchtest du fragen?')).toHaveValue('Pizza?');
    expect(screen.getByRole('button', { name: 'Erstellen' })).toBeEnabled();
  });
});
