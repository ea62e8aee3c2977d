import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it, onTestFinished, vi } from 'vitest';
import { config } from '../core/config';
import { gatewayStore } from '../core/gatewayStore';
import type { ForumPost } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { ForumArea } from './ForumArea';
import { ForumPostView } from './ForumPostView';
import { forumPost, reply } from './testing/forumFixtures';

let restore = () => {};
let socket: FakeWebSocket;

beforeEach(() => {
  FakeWebSocket.install();
  gatewayStore.getState().connect('tok-1');
  socket = FakeWebSocket.latest();
  socket.accept();
});

afterEach(() => {
  restore();
  gatewayStore.getState().disconnect();
  vi.unstubAllGlobals();
});

/** Answers the reply list of each post from `replies`, and every other request with 204. */
function backend(replies: Record<string, FakeAnswer | Promise<FakeAnswer>> = {}): RecordedRequest[] {
  const recorded = recordRequests((request) => {
    const match = /^\/threads\/([^/]+)\/messages$/.exec(request.url);
    if (match) return replies[match[1]!] ?? { status: 200, data: [] };
    return { status: 204 };
  });
  restore = recorded.restore;
  return recorded.requests;
}

function open(post: ForumPost = forumPost('p-1', { title: 'Wie geht das?' }), isOwner = false) {
  const onBack = vi.fn();
  const view = render(
    <ForumPostView post={post} isOwner={isOwner} renderContent={(content) => <p>{content}</p>} onBack={onBack} />,
  );
  return { onBack, ...view };
}

const replyList = () => screen.getByRole('list', { name: 'Antworten' });
const replyTexts = () =>
  within(replyList())
    .queryAllByRole('paragraph')
    .map((entry) => entry.textContent);
const title = () => screen.getByRole('heading', { level: 2 });
const input = () => screen.queryByPlaceholderText('Antworten...');
const deliver = (frame: object) => act(() => socket.receive(frame));
const sentFrames = () => socket.frames().filter((frame) => frame.type !== 'auth');

it('shows "Lädt..." and then each reply with its avatar, name, content and attachments', async () => {
  backend({
    'p-1': {
      status: 200,
      data: [
        reply('r-1', { username: 'bernd', content: 'Erste Antwort' }),
        reply('r-2', {
          username: 'carla',
          avatar: '/uploads/carla.png',
          content: 'Mit Anhang',
          attachments: [
            { mimetype: 'image/png', url: '/uploads/skizze.png', filename: 'skizze.png' },
            { mimetype: 'application/pdf', url: '/uploads/plan.pdf', filename: 'plan.pdf' },
          ],
        }),
        reply('r-3', { username: '', content: 'Ohne Namen' }),
      ],
    },
  });
  open();
  expect(screen.getByText('Lädt...')).toBeInTheDocument();
  await vi.waitFor(() => expect(replyTexts()).toEqual(['Erste Antwort', 'Mit Anhang', 'Ohne Namen']));
  expect(screen.queryByText('Lädt...')).not.toBeInTheDocument();

  const [first, second, third] = screen.getAllByTestId('forum-reply');
  expect(first).toHaveTextContent(/^Bbernd/);
  expect(within(second!).getByRole('img', { name: 'carla' })).toHaveAttribute(
    'src',
    `${config.apiBaseUrl}/uploads/carla.png`,
  );
  expect(within(second!).getByRole('img', { name: 'skizze.png' })).toHaveAttribute(
    'src',
    `${config.apiBaseUrl}/uploads/skizze.png`,
  );
  const file = within(second!).getByRole('link', { name: '📎 plan.pdf' });
  expect(file).toHaveAttribute('href', `${config.apiBaseUrl}/uploads/plan.pdf`);
  expect(file).toHaveAttribute('target', '_blank');
  expect(third).toHaveTextContent(/^\?/);
});

it('a failed reply list only ends the loading text', async () => {
  backend({ 'p-1': { status: 500 } });
  open();
  await vi.waitFor(() => expect(screen.queryByText('Lädt...')).not.toBeInTheDocument());
  expect(replyTexts()).toEqual([]);
  expect(input()).toBeInTheDocument();
});

it('sends the trimmed reply on Enter or "Senden" on the socket and shows it once echoed, once only', async () => {
  backend();
  open();
  await userEvent.type(input()!, '  Danke!  {Enter}');
  expect(input()).toHaveValue('');
  await userEvent.type(input()!, 'Noch was');
  await userEvent.click(screen.getByRole('button', { name: 'Senden' }));
  await userEvent.type(input()!, '   {Enter}');
  expect(sentFrames()).toEqual([
    { type: 'send_message', content: 'Danke!', threadId: 'p-1' },
    { type: 'send_message', content: 'Noch was', threadId: 'p-1' },
  ]);
  // Nothing shows before the backend's echo.
  expect(replyTexts()).toEqual([]);

  const echo = { type: 'new_thread_message', threadId: 'p-1', message: reply('r-9', { content: 'Danke!' }) };
  deliver(echo);
  deliver(echo);
  deliver({ type: 'new_thread_message', threadId: 'p-other', message: reply('r-10', { content: 'Woanders' }) });
  expect(replyTexts()).toEqual(['Danke!']);
});

it('a refused reply comes back into the input, before anything typed since', async () => {
  backend();
  open();
  await userEvent.type(input()!, 'Zu schnell{Enter}');
  const refusal = { type: 'message_error', error: 'Zu viele Aktionen in kurzer Zeit.', refused: 'send_message' };
  deliver({ ...refusal, content: 'Zu schnell', threadId: 'p-1' });
  expect(input()).toHaveValue('Zu schnell');

  await userEvent.clear(input()!);
  await userEvent.type(input()!, 'Neu');
  deliver({ ...refusal, content: 'Zweiter', threadId: 'p-1' });
  // Refusals of another post, or of a chat message, are not this input's.
  deliver({ ...refusal, content: 'Woanders', threadId: 'p-other' });
  deliver({ ...refusal, content: 'Im Chat' });
  expect(input()).toHaveValue('Zweiter Neu');
});

it('a reply echoed before the list arrives keeps one place', async () => {
  let answer: (value: FakeAnswer) => void = () => {};
  backend({ 'p-1': new Promise((resolve) => (answer = resolve)) });
  open();
  deliver({ type: 'new_thread_message', threadId: 'p-1', message: reply('r-2', { content: 'Zweite' }) });
  answer({ status: 200, data: [reply('r-1', { content: 'Erste' }), reply('r-2', { content: 'Zweite' })] });
  await vi.waitFor(() => expect(screen.queryByText('Lädt...')).not.toBeInTheDocument());
  expect(replyTexts()).toEqual(['Erste', 'Zweite']);
});

it('an archived post has no reply input, and Enter sends nothing', async () => {
  backend();
  open(forumPost('p-1', { title: 'Alt', archived: true }));
  expect(title()).toHaveTextContent(/^AltArchiviert$/);
  expect(input()).not.toBeInTheDocument();
  expect(screen.queryByRole('button', { name: 'Senden' })).not.toBeInTheDocument();
  await userEvent.keyboard('Hallo{Enter}');
  expect(sentFrames()).toEqual([]);
});

it("the owner's pin and archive buttons change their labels only when the frames arrive", async () => {
  const requests = backend();
  open(forumPost('p-1', { title: 'Thema' }), true);
  await userEvent.click(screen.getByRole('button', { name: 'Anpinnen' }));
  await userEvent.click(screen.getByRole('button', { name: 'Archivieren' }));
  await vi.waitFor(() =>
    expect(requests.filter((request) => request.method === 'POST').map((request) => request.url)).toEqual([
      '/forum/posts/p-1/pin',
      '/forum/posts/p-1/archive',
    ]),
  );
  expect(screen.getByRole('button', { name: 'Anpinnen' })).toBeInTheDocument();
  expect(title()).toHaveTextContent(/^Thema$/);
  expect(input()).toBeInTheDocument();

  deliver({ type: 'forum_post_pinned', threadId: 'p-other', pinned: true });
  expect(screen.getByRole('button', { name: 'Anpinnen' })).toBeInTheDocument();
  deliver({ type: 'forum_post_pinned', threadId: 'p-1', pinned: true });
  deliver({ type: 'forum_post_archived', threadId: 'p-1', archived: true });
  expect(title()).toHaveTextContent(/^📌ThemaArchiviert$/);
  expect(screen.getByRole('button', { name: 'Entpinnen' })).toBeInTheDocument();
  expect(screen.getByRole('button', { name: 'Reaktivieren' })).toBeInTheDocument();
  expect(input()).not.toBeInTheDocument();

  deliver({ type: 'forum_post_archived', threadId: 'p-1', archived: false });
  expect(screen.getByRole('button', { name: 'Archivieren' })).toBeInTheDocument();
  expect(input()).toBeInTheDocument();
});

it('shows no pin or archive buttons to others', () => {
  backend();
  open(forumPost('p-1'), false);
  expect(screen.queryByRole('button', { name: 'Anpinnen' })).not.toBeInTheDocument();
  expect(screen.queryByRole('button', { name: 'Archivieren' })).not.toBeInTheDocument();
});

it('scrolls smoothly to the end whenever the number of replies changes', async () => {
  // The page's layout engine is absent here; the list's scroll call is what counts.
  const scrollTo = vi.fn();
  Object.defineProperty(HTMLElement.prototype, 'scrollTo', { value: scrollTo, configurable: true });
  onTestFinished(() => {
    delete (HTMLElement.prototype as Partial<HTMLElement>).scrollTo;
  });
  backend({ 'p-1': { status: 200, data: [reply('r-1')] } });
  open();
  await vi.waitFor(() => expect(scrollTo).toHaveBeenCalledTimes(1));
  expect(scrollTo).toHaveBeenCalledWith(expect.objectContaining({ behavior: 'smooth' }));
  deliver({ type: 'forum_post_pinned', threadId: 'p-1', pinned: true });
  deliver({ type: 'new_thread_message', threadId: 'p-1', message: reply('r-1') });
  expect(scrollTo).toHaveBeenCalledTimes(1);
  deliver({ type: 'new_thread_message', threadId: 'p-1', message: reply('r-2') });
  expect(scrollTo).toHaveBeenCalledTimes(2);
});

it("another opened post shows only its own replies, even when the first one's list and frames come late", async () => {
  const answers: Record<string, (value: FakeAnswer) => void> = {};
  backend({
    'p-1': new Promise((resolve) => (answers['p-1'] = resolve)),
    'p-2': { status: 200, data: [reply('r-20', { content: 'Zu Post zwei' })] },
  });
  const props = {
    channelId: 'c-forum',
    isOwner: false,
    renderContent: (content: string) => <p>{content}</p>,
    onOpenPost: () => {},
    onBack: () => {},
  };
  const { rerender } = render(<ForumArea {...props} openPost={forumPost('p-1')} />);
  rerender(<ForumArea {...props} openPost={forumPost('p-2')} />);
  await vi.waitFor(() => expect(replyTexts()).toEqual(['Zu Post zwei']));

  answers['p-1']!({ status: 200, data: [reply('r-10', { content: 'Zu Post eins' })] });
  deliver({ type: 'new_thread_message', threadId: 'p-1', message: reply('r-11', { content: 'Live zu eins' }) });
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  expect(replyTexts()).toEqual(['Zu Post zwei']);
});

it('shows the opening text in full above the replies, with its author', async () => {
  backend({ 'p-1': { status: 200, data: [reply('r-1')] } });
  const opening = `Erste Zeile\n${'lang '.repeat(200)}Ende`;
  open(forumPost('p-1', { title: 'Frage', content: opening, preview_text: 'Erste Zeile', creator_name: 'anna' }));

  const article = screen.getByRole('article', { name: 'Beitrag' });
  expect(within(article).getByText('anna')).toBeInTheDocument();
  expect(within(article).getByRole('paragraph').textContent).toBe(opening);
  expect(await screen.findByText('Antwort r-1')).toBeInTheDocument();
});
