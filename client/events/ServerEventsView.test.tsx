import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, vi } from 'vitest';
import { emitGatewayEvent } from '../core/gatewayEvents';
import type { Channel } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { DialogHost } from '../shell/dialogs';
import { ToastHost } from '../shell/toasts';
import type { ServerEvent } from './eventRequests';
import { ServerEventsView } from './ServerEventsView';

let restore = () => {};
afterEach(() => restore());

const channel = (id: string, name: string, type: string) => ({ id, server_id: 's-1', name, type }) as Channel;
const channels = [channel('c-text', 'allgemein', 'text'), channel('c-voice', 'sprechen', 'voice')];

function serverEvent(id: string, fields: Partial<ServerEvent> = {}): ServerEvent {
  return {
    id,
    name: `Event ${id}`,
    description: null,
    start_time: '2030-03-04T18:30:00.000Z',
    end_time: null,
    channel_id: '',
    creator_id: 'u-creator',
    participant_count: 0,
    ...fields,
  };
}

/** The backend answers the list with `events` and every other request with `answer`. */
function backend(
  events: unknown,
  answer: (request: RecordedRequest) => FakeAnswer | Promise<FakeAnswer> = () => ({ status: 200 }),
) {
  const recorded = recordRequests((request) =>
    request.method === 'GET' ? { status: 200, data: events } : answer(request),
  );
  restore = recorded.restore;
  return recorded.requests;
}

function open(userId = 'u-member', serverId = 's-1') {
  const onClose = vi.fn();
  render(
    <>
      <ServerEventsView
        server={{ id: serverId, owner_id: 'u-owner' }}
        channels={channels}
        currentUser={{ id: userId }}
        onClose={onClose}
      />
      <DialogHost />
      <ToastHost />
    </>,
  );
  return onClose;
}

const row = async (name: string) => (await screen.findByText(name)).closest('li')!;
const sent = (requests: RecordedRequest[]) =>
  requests.filter((request) => request.method !== 'GET').map((request) => [request.method, request.url, request.json]);

it('shows "Keine Events geplant" when the list cannot be loaded', async () => {
  const recorded = recordRequests(() => ({ status: 500, data: { error: 'kaputt' } }));
  restore = recorded.restore;
  open();
  expect(await screen.findByText('Keine Events geplant')).toBeInTheDocument();
  expect(recorded.requests.map((request) => request.url)).toEqual(['/servers/s-1/events']);
});

it('shows each event with its tile, time line, description and interest count', async () => {
  backend([
    serverEvent('e-1', {
      name: 'Spieleabend',
      description: 'Bringt Snacks mit.',
      start_time: '2030-03-04T18:30:00.000Z',
      end_time: '2030-03-04T21:00:00.000Z',
      participant_count: 2,
    }),
    serverEvent('e-2', { name: 'Offen', start_time: '2030-12-24T09:05:00.000Z' }),
  ]);
  open();
  const first = await row('Spieleabend');
  const format = (iso: string) =>
    new Date(iso).toLocaleString('de-DE', {
      weekday: 'short',
      day: '2-digit',
      month: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
    });
  expect(first).toHaveTextContent(`MÄR${new Date('2030-03-04T18:30:00.000Z').getDate()}Spieleabend`);
  expect(first).toHaveTextContent(`🕐 ${format('2030-03-04T18:30:00.000Z')} – ${format('2030-03-04T21:00:00.000Z')}`);
  expect(first).toHaveTextContent('Bringt Snacks mit.');
  expect(first).toHaveTextContent('👥 2 interessiert');
  const second = await row('Offen');
  expect(within(second).getByText(`🕐 ${format('2030-12-24T09:05:00.000Z')}`)).toBeInTheDocument();
  expect(second).toHaveTextContent(`DEZ${new Date('2030-12-24T09:05:00.000Z').getDate()}`);
});

it('counts a marked interest up from a count sent as text, and down again when taken back', async () => {
  const requests = backend([serverEvent('e-1', { name: 'Turnier', participant_count: '3' })]);
  open();
  const event = await row('Turnier');
  await userEvent.click(within(event).getByRole('button', { name: 'Interessiert' }));
  expect(event).toHaveTextContent('👥 4 interessiert');
  await userEvent.click(within(event).getByRole('button', { name: '✓ Interessiert' }));
  expect(event).toHaveTextContent('👥 3 interessiert');
  expect(sent(requests)).toEqual([
    ['POST', '/servers/s-1/events/e-1/participate', undefined],
    ['DELETE', '/servers/s-1/events/e-1/participate', undefined],
  ]);
});

it('shows the interest the backend keeps on reopening, and taking it back counts down once', async () => {
  const requests = backend([serverEvent('e-1', { name: 'Turnier', participant_count: 5, interested_by_me: true })]);
  open();
  const event = await row('Turnier');
  const button = within(event).getByRole('button', { name: '✓ Interessiert' });
  expect(button).toHaveAttribute('aria-pressed', 'true');
  await userEvent.click(button);
  expect(event).toHaveTextContent('👥 4 interessiert');
  expect(within(event).getByRole('button', { name: 'Interessiert' })).toHaveAttribute('aria-pressed', 'false');
  expect(sent(requests)).toEqual([['DELETE', '/servers/s-1/events/e-1/participate', undefined]]);
});

it('a second click while the first is unanswered sends and counts nothing more', async () => {
  let answer: (value: FakeAnswer) => void = () => undefined;
  const requests = backend(
    [serverEvent('e-1', { name: 'Turnier', participant_count: 1 })],
    () => new Promise<FakeAnswer>((resolve) => (answer = resolve)),
  );
  open();
  const event = await row('Turnier');
  await userEvent.click(within(event).getByRole('button', { name: 'Interessiert' }));
  await userEvent.click(within(event).getByRole('button', { name: 'Interessiert' }));
  await act(async () => {
    answer({ status: 200, data: {} });
    await Promise.resolve();
  });

  expect(event).toHaveTextContent('👥 2 interessiert');
  expect(sent(requests)).toEqual([['POST', '/servers/s-1/events/e-1/participate', undefined]]);
});

it('changes nothing when marking interest fails', async () => {
  backend([serverEvent('e-1', { name: 'Turnier', participant_count: 1 })], () => ({ status: 403, data: {} }));
  open();
  const event = await row('Turnier');
  await userEvent.click(within(event).getByRole('button', { name: 'Interessiert' }));
  expect(event).toHaveTextContent('👥 1 interessiert');
  expect(within(event).getByRole('button', { name: 'Interessiert' })).toBeInTheDocument();
  expect(screen.queryByRole('status')).not.toBeInTheDocument();
});

it.each([
  ['the creator', 'u-creator', true],
  ['the owner', 'u-owner', true],
  ['another member', 'u-member', false],
])('offers deletion to %s: %s', async (_who, userId, offered) => {
  backend([serverEvent('e-1', { name: 'Turnier' })]);
  open(userId);
  const event = await row('Turnier');
  expect(within(event).queryByRole('button', { name: 'Event löschen' }) !== null).toBe(offered);
});

it('deletes an event after the confirmation and keeps it when the backend refuses', async () => {
  let refuse = false;
  const requests = backend([serverEvent('e-1', { name: 'Eins' }), serverEvent('e-2', { name: 'Zwei' })], () =>
    refuse ? { status: 403, data: { error: 'Dafür fehlt dir die Berechtigung.' } } : { status: 200 },
  );
  open('u-creator');
  await userEvent.click(within(await row('Eins')).getByRole('button', { name: 'Event löschen' }));
  const dialog = await screen.findByRole('dialog', { name: 'Event löschen' });
  expect(dialog).toHaveTextContent('Event wirklich löschen?');
  await userEvent.click(within(dialog).getByRole('button', { name: 'Löschen' }));
  expect(screen.queryByText('Eins')).not.toBeInTheDocument();

  refuse = true;
  await userEvent.click(within(await row('Zwei')).getByRole('button', { name: 'Event löschen' }));
  await userEvent.click(
    within(await screen.findByRole('dialog', { name: 'Event löschen' })).getByRole('button', { name: 'Löschen' }),
  );
  expect(await screen.findByText('Dafür fehlt dir die Berechtigung.')).toBeInTheDocument();
  expect(screen.getByText('Zwei')).toBeInTheDocument();
  expect(sent(requests)).toEqual([
    ['DELETE', '/servers/s-1/events/e-1', undefined],
    ['DELETE', '/servers/s-1/events/e-2', undefined],
  ]);
});

async function openForm() {
  await userEvent.click(screen.getByRole('button', { name: '+ Event erstellen' }));
  return screen.getByRole('form', { name: 'Event erstellen' });
}

it('offers only the text channels after "Kein Kanal"', async () => {
  backend([]);
  open();
  const form = await openForm();
  expect(
    within(form)
      .getAllByRole('option')
      .map((option) => option.textContent),
  ).toEqual(['Kein Kanal', '#allgemein']);
});

it('sends nothing while the start is empty', async () => {
  const requests = backend([]);
  open();
  const form = await openForm();
  await userEvent.type(within(form).getByPlaceholderText('Event-Name'), 'Ohne Start');
  await userEvent.click(within(form).getByRole('button', { name: 'Erstellen' }));
  expect(sent(requests)).toEqual([]);
  expect(screen.getByRole('form', { name: 'Event erstellen' })).toBeInTheDocument();
});

it('sends the times in UTC, appends the created event and clears the closed form', async () => {
  const created = serverEvent('e-new', { name: 'Neu' });
  const requests = backend([], () => ({ status: 201, data: created }));
  open();
  const form = await openForm();
  await userEvent.type(within(form).getByPlaceholderText('Event-Name'), 'Neu');
  fireEvent.change(within(form).getByLabelText('Start *'), { target: { value: '2030-05-01T18:00' } });
  fireEvent.change(within(form).getByLabelText('Ende'), { target: { value: '2030-05-01T20:30' } });
  await userEvent.selectOptions(within(form).getByLabelText('Kanal'), 'c-text');
  await userEvent.type(within(form).getByPlaceholderText('Worum geht es bei diesem Event?'), 'Kommt alle');
  await userEvent.click(within(form).getByRole('button', { name: 'Erstellen' }));

  expect(sent(requests)).toEqual([
    [
      'POST',
      '/servers/s-1/events',
      {
        name: 'Neu',
        description: 'Kommt alle',
        start_time: new Date(2030, 4, 1, 18, 0).toISOString(),
        end_time: new Date(2030, 4, 1, 20, 30).toISOString(),
        channel_id: 'c-text',
      },
    ],
  ]);
  expect(await row('Neu')).toBeInTheDocument();
  expect(screen.queryByRole('form', { name: 'Event erstellen' })).not.toBeInTheDocument();
  expect(within(await openForm()).getByPlaceholderText('Event-Name')).toHaveValue('');
});

it('keeps the form and shows the refusal when creating fails; "Abbrechen" keeps the typed values', async () => {
  const requests = backend([], () => ({
    status: 400,
    data: { error: 'Der Start darf nicht in der Vergangenheit liegen.' },
  }));
  open();
  let form = await openForm();
  await userEvent.type(within(form).getByPlaceholderText('Event-Name'), 'Alt');
  fireEvent.change(within(form).getByLabelText('Start *'), { target: { value: '2020-01-01T10:00' } });
  await userEvent.click(within(form).getByRole('button', { name: 'Erstellen' }));
  expect(await screen.findByText('Der Start darf nicht in der Vergangenheit liegen.')).toBeInTheDocument();
  expect(requests.at(-1)?.json).toMatchObject({ end_time: null, channel_id: '', description: '' });
  await userEvent.click(within(form).getByRole('button', { name: 'Abbrechen' }));
  expect(screen.queryByRole('form', { name: 'Event erstellen' })).not.toBeInTheDocument();
  form = await openForm();
  expect(within(form).getByPlaceholderText('Event-Name')).toHaveValue('Alt');
});

it('removes an event cancelled in its server and ignores one of another server', async () => {
  backend([serverEvent('e-1', { name: 'Eins' }), serverEvent('e-2', { name: 'Zwei' })]);
  open();
  await row('Eins');
  act(() => emitGatewayEvent('event_cancelled', { type: 'event_cancelled', serverId: 's-2', eventId: 'e-2' }));
  expect(screen.getByText('Zwei')).toBeInTheDocument();
  act(() => emitGatewayEvent('event_cancelled', { type: 'event_cancelled', serverId: 's-1', eventId: 'e-1' }));
  expect(screen.queryByText('Eins')).not.toBeInTheDocument();
  expect(screen.getByText('Zwei')).toBeInTheDocument();
});

it('closes on "✕" and on a click on the dark layer, not on a click inside', async () => {
  backend([]);
  const onClose = open();
  await screen.findByText('Keine Events geplant');
  await userEvent.click(screen.getByText('Keine Events geplant'));
  expect(onClose).not.toHaveBeenCalled();
  await userEvent.click(screen.getByRole('button', { name: 'Schließen' }));
  await userEvent.click(screen.getByRole('dialog', { name: 'Server-Events' }).parentElement!);
  expect(onClose).toHaveBeenCalledTimes(2);
});
