import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it } from 'vitest';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { ToastHost } from '../shell/toasts';
import { AutoModTab } from './AutoModTab';
import { parseBannedWords } from './autoModWords';
import type { AutoModSettings } from './integrationRequests';

let restore = () => {};
afterEach(() => restore());

const stored: AutoModSettings = {
  enabled: true,
  banned_words: ['spam', 'werbung'],
  spam_enabled: true,
  spam_threshold: 5,
  spam_window_seconds: 10,
};

/** A backend holding `settings`; a PUT answers `saved` or stores what it gets. */
function fakeBackend(settings: AutoModSettings | FakeAnswer, saved?: FakeAnswer | Promise<FakeAnswer>) {
  const recorded = recordRequests((request) => {
    if (request.method === 'GET')
      return settings === 'network' || 'status' in settings ? settings : { status: 200, data: settings };
    return saved ?? { status: 200, data: request.json };
  });
  restore = recorded.restore;
  return recorded.requests;
}

async function openTab() {
  const user = userEvent.setup();
  render(
    <>
      <AutoModTab serverId="s-1" />
      <ToastHost />
    </>,
  );
  await screen.findByRole('heading', { name: '🛡️ AutoMod' });
  return user;
}

const words = () => screen.getByRole('textbox', { name: 'Wortfilter' });
const threshold = () => screen.getByRole('spinbutton', { name: 'Höchstzahl Nachrichten' });
const windowSeconds = () => screen.getByRole('spinbutton', { name: 'Zeitfenster in Sekunden' });
const puts = (requests: RecordedRequest[]) => requests.filter((request) => request.method === 'PUT');

it.each([
  ['trims each word and drops empty lines', '  böse  \n\nwort2', ['böse', 'wort2']],
  ['keeps the inner blank of a phrase', 'kauf jetzt \n   \n', ['kauf jetzt']],
  ['takes carriage returns as blanks', 'eins\r\nzwei\r\n', ['eins', 'zwei']],
  ['makes nothing of an empty text', '', []],
])('the word list %s', (_case, text, parsed) => {
  expect(parseBannedWords(text)).toEqual(parsed);
});

it.each([
  ['a refused load', { status: 403, data: { error: 'Keine Berechtigung' } }],
  ['no answer', 'network'],
] as [string, FakeAnswer][])('keeps "Lädt..." after %s', async (_case, answer) => {
  const requests = fakeBackend(answer);
  render(<AutoModTab serverId="s-1" />);
  await waitFor(() => expect(requests).toHaveLength(1));
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(screen.getByText('Lädt...')).toBeInTheDocument();
  expect(screen.queryByRole('heading')).toBeNull();
});

it('shows the stored settings and saves the edited ones, edited numbers as their text', async () => {
  let answer: (result: FakeAnswer) => void = () => {};
  const requests = fakeBackend(stored, new Promise((resolve) => (answer = resolve)));
  const user = await openTab();
  expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual(['GET /servers/s-1/automod']);
  expect(screen.getByRole('checkbox', { name: /AutoMod aktivieren/ })).toBeChecked();
  expect(screen.getByRole('checkbox', { name: 'Spam-Schutz' })).toBeChecked();
  expect(words()).toHaveValue('spam\nwerbung');
  expect(words()).toHaveAttribute('rows', '6');
  expect(words()).toHaveAttribute('placeholder', 'z.B.\nschimpfwort\nwerbung');
  expect(threshold()).toHaveValue(5);
  expect(threshold()).toHaveAttribute('min', '2');
  expect(threshold()).toHaveAttribute('max', '30');
  expect(windowSeconds()).toHaveAttribute('min', '1');
  expect(windowSeconds()).toHaveAttribute('max', '60');
  expect(screen.getByText('Max.').parentElement).toHaveTextContent('Max.Nachrichten inSekunden');

  await user.clear(words());
  await user.type(words(), '  böse  {Enter}{Enter}wort2');
  await user.clear(threshold());
  await user.type(threshold(), '8');
  await user.click(screen.getByRole('button', { name: 'AutoMod-Einstellungen speichern' }));
  expect(screen.getByRole('button', { name: 'Speichern...' })).toBeDisabled();

  const [put] = puts(requests);
  expect(put?.url).toBe('/servers/s-1/automod');
  expect(put?.json).toEqual({
    enabled: true,
    banned_words: ['böse', 'wort2'],
    spam_enabled: true,
    spam_threshold: '8',
    spam_window_seconds: 10,
  });

  // The stored settings replace the edited ones, the word list included.
  answer({ status: 200, data: { ...stored, banned_words: ['böse', 'wort2'], spam_threshold: 8 } });
  expect(await screen.findByRole('status')).toHaveTextContent('AutoMod-Einstellungen gespeichert');
  expect(words()).toHaveValue('böse\nwort2');
  expect(threshold()).toHaveValue(8);
  expect(screen.getByRole('button', { name: 'AutoMod-Einstellungen speichern' })).toBeEnabled();
});

it('switching the spam limit off hides its numbers and sends it off', async () => {
  const requests = fakeBackend(stored);
  const user = await openTab();
  await user.click(screen.getByRole('checkbox', { name: 'Spam-Schutz' }));
  expect(screen.queryByRole('spinbutton')).toBeNull();
  await user.click(screen.getByRole('button', { name: 'AutoMod-Einstellungen speichern' }));
  await screen.findByRole('status');
  expect(puts(requests)[0]?.json).toEqual({ ...stored, spam_enabled: false });
});

it('while AutoMod is off, draws the rules at half opacity with every input disabled', async () => {
  fakeBackend({ ...stored, enabled: false });
  const user = await openTab();
  const rules = [screen.getByTestId('automod-words'), screen.getByTestId('automod-spam')];
  const inputs = () => [words(), screen.getByRole('checkbox', { name: 'Spam-Schutz' }), threshold(), windowSeconds()];
  for (const section of rules) expect(section).toHaveStyle({ opacity: '0.5' });
  for (const input of inputs()) expect(input).toBeDisabled();

  await user.type(words(), 'egal');
  expect(words()).toHaveValue('spam\nwerbung');

  await user.click(screen.getByRole('checkbox', { name: /AutoMod aktivieren/ }));
  for (const section of rules) expect(section).not.toHaveStyle({ opacity: '0.5' });
  for (const input of inputs()) expect(input).toBeEnabled();
});

it.each([
  ['the backend’s text', { status: 400, data: { error: 'Höchstens 30 Nachrichten' } }, 'Höchstens 30 Nachrichten'],
  ['the fallback without one', { status: 500 }, 'Fehler beim Speichern'],
  ['the fallback without an answer', 'network', 'Fehler beim Speichern'],
] as [string, FakeAnswer, string][])('a failed save shows %s and keeps the edits', async (_case, failure, text) => {
  fakeBackend(stored, failure);
  const user = await openTab();
  await user.type(words(), '{Enter}neu');
  await user.click(screen.getByRole('button', { name: 'AutoMod-Einstellungen speichern' }));
  expect(await screen.findByRole('status')).toHaveTextContent(`❌ ${text}`);
  expect(words()).toHaveValue('spam\nwerbung\nneu');
});
