import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it, onTestFinished, vi } from 'vitest';
import { config } from '../core/config';
import { gatewayStore } from '../core/gatewayStore';
import type { ForumPost } from '../core/records';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { replyCountText } from './cardTexts';
import { ForumArea } from './ForumArea';
import { forumPost, helpTag, ideaTag } from './testing/forumFixtures';

let restore = () => {};
afterEach(() => restore());

interface Answers {
  posts?: FakeAnswer | Promise<FakeAnswer>;
  tags?: FakeAnswer;
  prefs?: FakeAnswer;
  upvote?: FakeAnswer;
  created?: FakeAnswer | Promise<FakeAnswer>;
}

function backend(answers: Answers = {}): RecordedRequest[] {
  const recorded = recordRequests((request) => {
    const key = `${request.method} ${request.url}`;
    if (key === 'GET /channels/c-forum/forum/posts') return answers.posts ?? { status: 200, data: [] };
    if (key === 'GET /channels/c-forum/forum/tags') return answers.tags ?? { status: 200, data: [] };
    if (key === 'GET /channels/c-forum/forum/view-prefs') return answers.prefs ?? { status: 200, data: {} };
    if (key === 'POST /channels/c-forum/forum/posts') return answers.created ?? { status: 500 };
    if (request.url.endsWith('/upvote')) return answers.upvote ?? { status: 200 };
    return { status: 204 };
  });
  restore = recorded.restore;
  return recorded.requests;
}

function showList() {
  const onOpenPost = vi.fn<(post: ForumPost) => void>();
  render(
    <ForumArea
      channelId="c-forum"
      openPost={null}
      isOwner={false}
      renderContent={(content) => content}
      onOpenPost={onOpenPost}
      onBack={() => {}}
    />,
  );
  return onOpenPost;
}

const cards = () => screen.queryAllByTestId('forum-card');
const cardTitles = () => cards().map((card) => within(card).getByRole('heading').textContent);
const EMPTY_TEXT = 'Noch keine Posts in diesem Forum. Sei der/die Erste!';

it('shows "Lädt..." until the posts arrive, then the cards pinned first, in the stored order', async () => {
  let answerPosts: (answer: FakeAnswer) => void = () => {};
  backend({
    posts: new Promise((resolve) => (answerPosts = resolve)),
    prefs: { status: 200, data: { view_mode: 'list', sort_mode: 'top' } },
  });
  showList();
  expect(screen.getByText('Lädt...')).toBeInTheDocument();
  await vi.waitFor(() => expect(screen.getByRole('combobox', { name: 'Sortierung' })).toHaveValue('top'));

  answerPosts({
    status: 200,
    data: [
      forumPost('a', { title: 'Viel gelobt', upvotes: 50 }),
      forumPost('b', { title: 'Angeheftet', pinned: true }),
      forumPost('c', { title: 'Wenig', upvotes: 1 }),
    ],
  });
  await screen.findAllByTestId('forum-card');
  expect(screen.queryByText('Lädt...')).not.toBeInTheDocument();
  expect(cardTitles()).toEqual(['📌Angeheftet', 'Viel gelobt', 'Wenig']);
});

it('a card shows its tags, preview and meta line with the reply count word', async () => {
  backend({
    posts: {
      status: 200,
      data: [
        forumPost('one', { reply_count: 1, upvotes: 4, tags: [helpTag], last_activity: new Date().toISOString() }),
        forumPost('none', { reply_count: 0 }),
        forumPost('two', { reply_count: 2 }),
      ],
    },
  });
  showList();
  await screen.findAllByTestId('forum-card');
  const [one, none, two] = cards();
  expect(one).toHaveTextContent('🆘 Hilfe');
  expect(one).toHaveTextContent('Vorschau one');
  expect(within(one!).getByText('von anna')).toBeInTheDocument();
  expect(within(one!).getByText('1 Antwort')).toBeInTheDocument();
  expect(within(one!).getByText('gerade eben')).toBeInTheDocument();
  expect(within(one!).getByRole('button', { name: '▲ 4' })).toHaveAttribute('aria-pressed', 'false');
  expect(within(none!).getByText('0 Antworten')).toBeInTheDocument();
  expect(within(two!).getByText('2 Antworten')).toBeInTheDocument();
});

it('filters by one tag at a time; a tag no post carries shows the empty text until "Alle"', async () => {
  backend({
    posts: {
      status: 200,
      data: [
        forumPost('a', { title: 'Frage', tags: [helpTag] }),
        forumPost('b', { title: 'Vorschlag', tags: [ideaTag] }),
      ],
    },
    tags: { status: 200, data: [helpTag, ideaTag, { id: 'tag-news', name: 'News' }] },
  });
  showList();
  await screen.findAllByTestId('forum-card');
  const filter = screen.getByRole('group', { name: 'Tag-Filter' });
  expect(within(filter).getByRole('button', { name: 'Alle' })).toHaveAttribute('aria-pressed', 'true');

  await userEvent.click(within(filter).getByRole('button', { name: 'Idee' }));
  expect(cardTitles()).toEqual(['Vorschlag']);
  expect(within(filter).getByRole('button', { name: 'Alle' })).toHaveAttribute('aria-pressed', 'false');

  await userEvent.click(within(filter).getByRole('button', { name: 'News' }));
  expect(cards()).toEqual([]);
  expect(screen.getByText(EMPTY_TEXT)).toBeInTheDocument();

  await userEvent.click(within(filter).getByRole('button', { name: 'Alle' }));
  expect(cardTitles()).toEqual(['Frage', 'Vorschlag']);
});

it('failed loads are silent: the empty text, no tag row and the default order and layout', async () => {
  backend({ posts: { status: 500 }, tags: 'network', prefs: { status: 404 } });
  showList();
  expect(await screen.findByText(EMPTY_TEXT)).toBeInTheDocument();
  expect(screen.queryByRole('group', { name: 'Tag-Filter' })).not.toBeInTheDocument();
  expect(screen.getByRole('combobox', { name: 'Sortierung' })).toHaveValue('activity');
  expect(screen.getByRole('button', { name: 'Listenansicht' })).toHaveAttribute('aria-pressed', 'true');
});

it('a new layout or order applies at once and both are stored in camel case', async () => {
  const requests = backend({
    posts: { status: 200, data: [forumPost('a')] },
    prefs: { status: 200, data: { view_mode: 'list', sort_mode: 'new' } },
  });
  showList();
  await screen.findAllByTestId('forum-card');
  await vi.waitFor(() => expect(screen.getByRole('combobox', { name: 'Sortierung' })).toHaveValue('new'));

  await userEvent.click(screen.getByRole('button', { name: 'Galerieansicht' }));
  expect(cards()[0]).toHaveClass('forum-card-gallery');
  await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Sortierung' }), 'Top (Upvotes)');

  const puts = requests.filter((request) => request.method === 'PUT');
  expect(puts.map((request) => [request.url, request.json])).toEqual([
    ['/channels/c-forum/forum/view-prefs', { viewMode: 'gallery', sortMode: 'new' }],
    ['/channels/c-forum/forum/view-prefs', { viewMode: 'gallery', sortMode: 'top' }],
  ]);
});

it('in the gallery a first attachment that is an image is the thumbnail, any other shows "📋"', async () => {
  backend({
    posts: {
      status: 200,
      data: [
        forumPost('pic', { attachments: [{ mimetype: 'image/png', url: '/uploads/bild.png' }] }),
        forumPost('doc', {
          attachments: [
            { mimetype: 'application/pdf', url: '/uploads/plan.pdf' },
            { mimetype: 'image/png', url: '/uploads/zweites.png' },
          ],
        }),
      ],
    },
    prefs: { status: 200, data: { view_mode: 'gallery', sort_mode: 'activity' } },
  });
  showList();
  await vi.waitFor(() => expect(cards()[0]).toHaveClass('forum-card-gallery'));
  const [pic, doc] = cards();
  expect(pic!.querySelector('img')).toHaveAttribute('src', `${config.apiBaseUrl}/uploads/bild.png`);
  expect(doc!.querySelector('img')).toBeNull();
  expect(doc).toHaveTextContent('📋');
  // The preview text belongs to the list layout only.
  expect(pic).not.toHaveTextContent('Vorschau pic');
});

it.each<[string, FakeAnswer]>([
  ['accepted', { status: 200 }],
  ['refused', { status: 500 }],
])('an upvote shows at once and stays when %s; it does not open the post', async (_case, answer) => {
  const requests = backend({
    posts: { status: 200, data: [forumPost('a', { upvotes: 2 }), forumPost('b', { upvotes: 5, upvoted_by_me: true })] },
    upvote: answer,
  });
  const onOpenPost = showList();
  await screen.findAllByTestId('forum-card');

  await userEvent.click(screen.getByRole('button', { name: '▲ 2' }));
  expect(screen.getByRole('button', { name: '▲ 3' })).toHaveAttribute('aria-pressed', 'true');
  await userEvent.click(screen.getByRole('button', { name: '▲ 5' }));
  expect(screen.getByRole('button', { name: '▲ 4' })).toHaveAttribute('aria-pressed', 'false');

  await vi.waitFor(() =>
    expect(requests.filter((request) => request.method === 'POST').map((request) => request.url)).toEqual([
      '/forum/posts/a/upvote',
      '/forum/posts/b/upvote',
    ]),
  );
  expect(screen.getByRole('button', { name: '▲ 3' })).toBeInTheDocument();
  expect(onOpenPost).not.toHaveBeenCalled();
});

it('a click on a card opens its post; a created post joins the list and is sorted with the others', async () => {
  backend({
    posts: { status: 200, data: [forumPost('old', { title: 'Alt', created_at: '2026-01-01T10:00:00Z' })] },
    prefs: { status: 200, data: { sort_mode: 'new' } },
    created: { status: 201, data: forumPost('new', { title: 'Neu', created_at: '2026-02-01T10:00:00Z' }) },
  });
  const onOpenPost = showList();
  await screen.findAllByTestId('forum-card');
  await userEvent.click(screen.getByRole('heading', { name: 'Alt' }));
  expect(onOpenPost).toHaveBeenCalledWith(expect.objectContaining({ id: 'old' }));
  await userEvent.click(screen.getByRole('button', { name: '+ Neuer Post' }));
  await userEvent.type(screen.getByPlaceholderText("Worum geht's?"), 'Neu');
  await userEvent.click(screen.getByRole('button', { name: 'Erstellen' }));
  await vi.waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
  expect(cardTitles()).toEqual(['Neu', 'Alt']);
});

it("follows other members' posts, replies, upvotes and pins live while the list is open", async () => {
  FakeWebSocket.install();
  gatewayStore.getState().connect('tok-1');
  const socket = FakeWebSocket.latest();
  socket.accept();
  onTestFinished(() => {
    gatewayStore.getState().disconnect();
    vi.unstubAllGlobals();
  });
  backend({ posts: { status: 200, data: [forumPost('a', { title: 'Alt', upvotes: 1 })] } });
  showList();
  await screen.findAllByTestId('forum-card');

  const deliver = (frame: object) => act(() => socket.receive(frame));
  deliver({ type: 'forum_post_created', channelId: 'c-forum', post: forumPost('b', { title: 'Von Bernd' }) });
  deliver({ type: 'new_thread_message', threadId: 'a', message: { id: 'r-1', created_at: new Date().toISOString() } });
  deliver({
    type: 'forum_post_upvoted',
    channelId: 'c-forum',
    threadId: 'a',
    upvotes: 2,
    userId: 'u-bob',
    upvoted: true,
  });
  deliver({ type: 'forum_post_pinned', threadId: 'b', pinned: true });

  // Pinned first, as after a reload.
  expect(cardTitles()).toEqual(['📌Von Bernd', 'Alt']);
  const old = cards()[1]!;
  expect(within(old).getByText(replyCountText(1))).toBeInTheDocument();
  expect(within(old).getByRole('button', { name: '▲ 2' })).toHaveAttribute('aria-pressed', 'false');
});

it('the own new post shows once when its frame comes before the answer to its creation', async () => {
  FakeWebSocket.install();
  gatewayStore.getState().connect('tok-1');
  const socket = FakeWebSocket.latest();
  socket.accept();
  onTestFinished(() => {
    gatewayStore.getState().disconnect();
    vi.unstubAllGlobals();
  });
  let answerCreation: (answer: FakeAnswer) => void = () => {};
  const mine = forumPost('mine', { title: 'Meiner' });
  backend({ created: new Promise((resolve) => (answerCreation = resolve)) });
  showList();
  await screen.findByText(EMPTY_TEXT);

  await userEvent.click(screen.getByRole('button', { name: '+ Neuer Post' }));
  await userEvent.type(screen.getByPlaceholderText("Worum geht's?"), 'Meiner');
  await userEvent.click(screen.getByRole('button', { name: 'Erstellen' }));
  act(() => socket.receive({ type: 'forum_post_created', channelId: 'c-forum', post: mine }));
  await act(async () => {
    answerCreation({ status: 201, data: mine });
    await Promise.resolve();
  });

  await vi.waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
  expect(cardTitles()).toEqual(['Meiner']);
});
