import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, vi } from 'vitest';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { CreatePostDialog, TITLE_MAX } from './CreatePostDialog';
import { forumPost, helpTag, ideaTag } from './testing/forumFixtures';

let restore = () => {};
afterEach(() => restore());

function backend(answer: FakeAnswer = { status: 201, data: forumPost('p-new') }): RecordedRequest[] {
  const recorded = recordRequests(() => answer);
  restore = recorded.restore;
  return recorded.requests;
}

function open() {
  const callbacks = { onCreated: vi.fn(), onClose: vi.fn() };
  render(<CreatePostDialog channelId="c-forum" tags={[helpTag, ideaTag]} {...callbacks} />);
  return callbacks;
}

const titleField = () => screen.getByPlaceholderText("Worum geht's?");
const createButton = () => screen.getByRole('button', { name: 'Erstellen' });

it('sends the trimmed title and description with the tags in the order they were chosen', async () => {
  const requests = backend();
  const callbacks = open();
  expect(titleField()).toHaveFocus();
  await userEvent.type(titleField(), '  Wie geht das?  ');
  await userEvent.type(screen.getByPlaceholderText('Details, Kontext, Fragen...'), ' Genauer gesagt ');
  await userEvent.click(screen.getByRole('button', { name: 'Idee' }));
  await userEvent.click(screen.getByRole('button', { name: '🆘 Hilfe' }));
  await userEvent.click(createButton());

  expect(requests.map((request) => [request.method, request.url, request.json])).toEqual([
    [
      'POST',
      '/channels/c-forum/forum/posts',
      { title: 'Wie geht das?', content: 'Genauer gesagt', tagIds: ['tag-idea', 'tag-help'] },
    ],
  ]);
  expect(callbacks.onCreated).toHaveBeenCalledWith(forumPost('p-new'));
  expect(callbacks.onClose).toHaveBeenCalledOnce();
});

it('cuts a pasted title of 200 characters to its first 150 before sending', async () => {
  const requests = backend();
  open();
  const long = 'a'.repeat(140) + 'b'.repeat(60);
  fireEvent.change(titleField(), { target: { value: long } });
  expect(titleField()).toHaveValue(long.slice(0, TITLE_MAX));
  await userEvent.click(createButton());
  expect(requests[0]?.json).toMatchObject({ title: 'a'.repeat(140) + 'b'.repeat(10) });
});

it('keeps "Erstellen" disabled while the title is blank, whatever the description', async () => {
  const requests = backend();
  open();
  expect(createButton()).toBeDisabled();
  await userEvent.type(titleField(), '   ');
  await userEvent.type(screen.getByPlaceholderText('Details, Kontext, Fragen...'), 'Text');
  expect(createButton()).toBeDisabled();
  await userEvent.type(titleField(), 'x');
  expect(createButton()).toBeEnabled();
  expect(requests).toEqual([]);
});

it('a chosen tag chosen again is left out', async () => {
  const requests = backend();
  open();
  await userEvent.type(titleField(), 'Titel');
  await userEvent.click(screen.getByRole('button', { name: 'Idee' }));
  await userEvent.click(screen.getByRole('button', { name: '🆘 Hilfe' }));
  await userEvent.click(screen.getByRole('button', { name: 'Idee' }));
  await userEvent.click(createButton());
  expect(requests[0]?.json).toMatchObject({ tagIds: ['tag-help'] });
});

it.each<[string, FakeAnswer, string]>([
  [
    "the backend's own text",
    { status: 403, data: { error: 'Keine Berechtigung für dieses Forum' } },
    'Keine Berechtigung für dieses Forum',
  ],
  ['the fallback without one', { status: 500 }, 'Fehler beim Erstellen des Posts'],
  ['the fallback without an answer', 'network', 'Fehler beim Erstellen des Posts'],
])('a refused post shows %s and the dialog stays with its input', async (_case, answer, text) => {
  backend(answer);
  const callbacks = open();
  await userEvent.type(titleField(), 'Mein Post');
  await userEvent.click(createButton());

  expect(await screen.findByRole('alert')).toHaveTextContent(text);
  expect(titleField()).toHaveValue('Mein Post');
  expect(createButton()).toBeEnabled();
  expect(callbacks.onCreated).not.toHaveBeenCalled();
  expect(callbacks.onClose).not.toHaveBeenCalled();
});

it('"Abbrechen" and a click beside the box close without a request', async () => {
  const requests = backend();
  const callbacks = open();
  await userEvent.type(titleField(), 'Doch nicht');
  await userEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
  await userEvent.click(screen.getByRole('dialog').parentElement!);
  expect(callbacks.onClose).toHaveBeenCalledTimes(2);
  expect(requests).toEqual([]);
});

it('keeps "Erstellen" disabled while the request runs, so one click makes one post', async () => {
  let answer: (value: FakeAnswer) => void = () => {};
  const recorded = recordRequests(() => new Promise<FakeAnswer>((resolve) => (answer = resolve)));
  restore = recorded.restore;
  const callbacks = open();
  await userEvent.type(titleField(), 'Einmal');
  await userEvent.click(createButton());
  expect(createButton()).toBeDisabled();
  await userEvent.click(createButton());
  answer({ status: 201, data: forumPost('p-once') });
  await vi.waitFor(() => expect(callbacks.onClose).toHaveBeenCalledOnce());
  expect(recorded.requests).toHaveLength(1);
});
