import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { message } from '../core/testing/gatewayHarness';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { PinsPanel } from './PinsPanel';

let requests: RecordedRequest[];
let restore: () => void;
let reply: FakeAnswer;

beforeEach(() => {
  reply = { status: 200, data: [] };
  ({ requests, restore } = recordRequests(() => reply));
});

afterEach(() => restore());

function renderPanel() {
  const onOpen = vi.fn();
  const onClose = vi.fn();
  render(<PinsPanel channelId="c-1" onOpen={onOpen} onClose={onClose} />);
  return { onOpen, onClose };
}

it("loads the channel's pins and shows author and text of each; a click opens the message", async () => {
  reply = {
    status: 200,
    data: [
      message('m-1', 'c-1', { username: 'bob', content: 'Regeln lesen!' }),
      message('m-2', 'c-1', { username: 'cleo', content: 'Termine' }),
    ],
  };
  const { onOpen } = renderPanel();

  expect(screen.getByText('📌 Pins')).toBeInTheDocument();
  const pins = await screen.findAllByRole('button', { name: /Regeln|Termine/ });
  expect(pins.map((pin) => [...pin.children].map((part) => part.textContent))).toEqual([
    ['bob', 'Regeln lesen!'],
    ['cleo', 'Termine'],
  ]);
  await userEvent.click(pins[0]!);
  expect(requests.map((request) => `${request.method} ${request.url}`)).toEqual(['GET /channels/c-1/pins']);
  expect(onOpen).toHaveBeenCalledWith('m-1');
});

it.each<[string, FakeAnswer]>([
  ['no pins', { status: 200, data: [] }],
  ['a failed load', { status: 403, data: { error: 'nein' } }],
])('%s reads "Keine gepinnten Nachrichten."', async (_name, answer) => {
  reply = answer;
  renderPanel();
  expect(await screen.findByText('Keine gepinnten Nachrichten.')).toBeInTheDocument();
});

it('✕ closes it', async () => {
  const { onClose } = renderPanel();
  await userEvent.click(screen.getByRole('button', { name: 'Schließen' }));
  expect(onClose).toHaveBeenCalledOnce();
});
