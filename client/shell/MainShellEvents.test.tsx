import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { REJOIN_DELAY_MS } from '../core/gatewayStore';
import type { Server } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { MainShell } from './MainShell';
import { resetShellWorld, settleRequests, textChannel } from './testing/shellHarness';

const alpha: Server = { id: 's-1', name: 'Alpha', owner_id: 'u-other' };
const planned = {
  id: 'e-1',
  name: 'Spieleabend',
  description: null,
  start_time: '2030-03-04T18:30:00.000Z',
  end_time: null,
  channel_id: '',
  creator_id: 'u-other',
  participant_count: 5,
};

let requests: RecordedRequest[];
let restore: () => void;

function answer(request: RecordedRequest): FakeAnswer {
  switch (request.url.split('?')[0]) {
    case '/servers':
      return { status: 200, data: [alpha] };
    case '/servers/s-1/channels':
      return { status: 200, data: { channels: [textChannel('a1', 's-1')], categories: [] } };
    case '/servers/s-1/events':
      return { status: 200, data: [planned] };
    default:
      return { status: 200, data: [] };
  }
}

beforeEach(() => {
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  ({ requests, restore } = recordRequests(answer));
});

afterEach(async () => {
  await settleRequests();
  restore();
  resetShellWorld();
});

it('opens the selected server\'s events from "📅", which shows only with a selected server', async () => {
  render(
    <MemoryRouter>
      <MainShell />
    </MemoryRouter>,
  );
  act(() => {
    FakeWebSocket.latest().accept();
    FakeWebSocket.latest().receive({ type: 'auth_success' });
  });
  await screen.findByRole('button', { name: 'Alpha' });
  await act(() => new Promise((resolve) => setTimeout(resolve, REJOIN_DELAY_MS)));
  expect(screen.queryByTitle('Server-Events')).toBeNull();

  await userEvent.click(screen.getByRole('button', { name: 'Alpha' }));
  await userEvent.click(screen.getByTitle('Server-Events'));
  const view = await screen.findByRole('dialog', { name: 'Server-Events' });
  expect(await within(view).findByText('👥 5 interessiert')).toBeInTheDocument();
  expect(requests.filter((request) => request.url === '/servers/s-1/events')).toHaveLength(1);
  // The server's owner is someone else and so is the creator: no deletion.
  expect(within(view).queryByRole('button', { name: 'Event löschen' })).toBeNull();
  await userEvent.click(within(view).getByRole('button', { name: '+ Event erstellen' }));
  expect(
    within(view)
      .getAllByRole('option')
      .map((option) => option.textContent),
  ).toEqual(['Kein Kanal', '#a1']);

  await userEvent.click(within(view).getByRole('button', { name: 'Schließen' }));
  expect(screen.queryByRole('dialog', { name: 'Server-Events' })).toBeNull();
}, 20_000);
