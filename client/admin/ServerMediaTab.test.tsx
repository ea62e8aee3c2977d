import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import { mediaUrl } from '../core/mediaUrl';
import { recordRequests, type FakeAnswer, type RecordedRequest } from '../core/testing/fakeBackend';
import { ToastHost } from '../shell/toasts';
import { cleanEmojiName, EMOJI_TAB, ServerMediaTab, STICKER_TAB, type ServerMediaTabKind } from './ServerMediaTab';

let restore = () => {};
afterEach(() => restore());

const emojis = [
  { id: 'e1', name: 'falke', url: '/uploads/emojis/e1.png' },
  { id: 'e2', name: 'horst', url: '/uploads/emojis/e2.gif' },
];
const stickers = [{ id: 'st1', name: 'Winken', url: '/uploads/stickers/st1.png' }];

/** A backend holding the listed entries; `override` answers some requests otherwise. */
function fakeBackend(
  listed: unknown[],
  override: (request: RecordedRequest) => FakeAnswer | undefined = () => undefined,
) {
  const recorded = recordRequests((request) => {
    const answer = override(request);
    if (answer) return answer;
    if (request.method === 'GET') return { status: 200, data: listed };
    if (request.method === 'POST') return { status: 200, data: { id: 'new', name: 'neu', url: '/uploads/new.png' } };
    return { status: 200, data: {} };
  });
  restore = recorded.restore;
  return recorded.requests;
}

function setUp(tab: ServerMediaTabKind) {
  render(
    <>
      <ServerMediaTab serverId="s-1" tab={tab} />
      <ToastHost />
    </>,
  );
  return userEvent.setup();
}

const png = new File(['png'], 'bild.png', { type: 'image/png' });
const sent = (requests: RecordedRequest[]) => requests.map((request) => `${request.method} ${request.url}`);
const entries = () => screen.queryAllByRole('listitem').map((item) => item.textContent);

describe('emoji tab', () => {
  it("lists the server's emojis with the count, the upload box and its hint", async () => {
    const requests = fakeBackend(emojis);
    setUp(EMOJI_TAB);
    expect(screen.getByRole('heading', { name: 'Server-Emojis' })).toBeInTheDocument();
    expect(await screen.findByText('2/50 Emojis verwendet')).toBeInTheDocument();
    expect(sent(requests)).toEqual(['GET /servers/s-1/emojis']);
    expect(entries()).toEqual([':falke:✕', ':horst:✕']);
    expect(screen.getByTestId('emojis-e2').querySelector('img')).toHaveAttribute(
      'src',
      mediaUrl('/uploads/emojis/e2.gif'),
    );
    expect(screen.getByRole('heading', { name: 'Emoji hochladen' })).toBeInTheDocument();
    expect(screen.getByPlaceholderText('emoji_name')).toHaveAttribute('maxLength', '32');
    expect(screen.getByRole('button', { name: '📁 Datei wählen' })).toBeInTheDocument();
    expect(screen.getByTestId('emojis-file')).toHaveAttribute('accept', 'image/png,image/jpeg,image/gif,image/webp');
    expect(screen.getByText('PNG, JPG, GIF oder WebP · Max 256KB · Empfohlen: 128x128px')).toBeInTheDocument();
  });

  it.each([
    ['my-emoji!', 'myemoji'],
    ['grüße_2 x', 'gre_2x'],
    ['Ok_9', 'Ok_9'],
  ])('the name %j is kept as %j', async (typed, kept) => {
    expect(cleanEmojiName(typed)).toBe(kept);
    fakeBackend([]);
    const user = setUp(EMOJI_TAB);
    await user.type(screen.getByPlaceholderText('emoji_name'), typed);
    expect(screen.getByPlaceholderText('emoji_name')).toHaveValue(kept);
  });
});

describe('sticker tab', () => {
  it("lists the server's stickers with the upload box and its hint", async () => {
    const requests = fakeBackend(stickers);
    setUp(STICKER_TAB);
    expect(screen.getByRole('heading', { name: 'Server-Sticker' })).toBeInTheDocument();
    expect(await screen.findByText('Winken')).toBeInTheDocument();
    expect(sent(requests)).toEqual(['GET /servers/s-1/stickers']);
    expect(entries()).toEqual(['WinkenLöschen']);
    expect(screen.getByRole('button', { name: '📁 Hochladen' })).toBeInTheDocument();
    expect(screen.getByTestId('stickers-file')).toHaveAttribute('accept', 'image/*');
    expect(screen.getByText('PNG, GIF, WebP · Max 500KB · Empfohlen: 320x320px')).toBeInTheDocument();
  });
});

describe.each([
  ['emoji', EMOJI_TAB, emojis, 'Emoji-Name eingeben!', 'Noch keine Emojis hochgeladen', ' falke_2 ', 'falke_2'],
  ['sticker', STICKER_TAB, stickers, 'Name eingeben!', 'Noch keine Sticker', ' Hallo Welt ', ' Hallo Welt '],
])('%s tab', (_name, tab, listed, missingName, empty, typed, sentName) => {
  it('says which name is missing and uploads nothing', async () => {
    const requests = fakeBackend(listed);
    const user = setUp(tab);
    await user.type(screen.getByPlaceholderText(tab.placeholder), '   ');
    await user.upload(screen.getByTestId(`${tab.kind}-file`), png);
    expect(await screen.findByRole('status')).toHaveTextContent(missingName);
    expect(sent(requests)).toEqual([`GET /servers/s-1/${tab.kind}`]);
  });

  it('uploads the picture as "file" under the name, appends the answer and clears the name', async () => {
    const requests = fakeBackend(listed);
    const user = setUp(tab);
    await screen.findAllByRole('listitem');
    await user.type(screen.getByPlaceholderText(tab.placeholder), typed);
    await user.upload(screen.getByTestId(`${tab.kind}-file`), png);
    await waitFor(() => expect(entries()).toHaveLength(listed.length + 1));
    const upload = requests[1];
    expect(`${upload?.method} ${upload?.url}`).toBe(
      `POST /servers/s-1/${tab.kind}?name=${encodeURIComponent(sentName)}`,
    );
    expect((upload?.data as FormData).get('file')).toBe(png);
    expect(screen.getByPlaceholderText(tab.placeholder)).toHaveValue('');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('shows the busy label while uploading; a refused upload changes nothing', async () => {
    let refuse: (answer: FakeAnswer) => void = () => {};
    fakeBackend(listed, (request) =>
      request.method === 'POST' ? (new Promise((resolve) => (refuse = resolve)) as never) : undefined,
    );
    const user = setUp(tab);
    await screen.findAllByRole('listitem');
    await user.type(screen.getByPlaceholderText(tab.placeholder), 'abc');
    await user.upload(screen.getByTestId(`${tab.kind}-file`), png);
    expect(await screen.findByRole('button', { name: tab.busyLabel })).toBeDisabled();
    refuse({ status: 400, data: { error: 'zu groß' } });
    expect(await screen.findByRole('button', { name: tab.chooseLabel })).toBeEnabled();
    expect(entries()).toHaveLength(listed.length);
    expect(screen.getByPlaceholderText(tab.placeholder)).toHaveValue('abc');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('deletes an entry and removes it on success only', async () => {
    const [first, second] = listed;
    const requests = fakeBackend(listed, (request) =>
      request.method === 'DELETE' && request.url.endsWith(`/${second?.id ?? 'none'}`) ? { status: 403 } : undefined,
    );
    const user = setUp(tab);
    await screen.findAllByRole('listitem');
    await user.click(screen.getByRole('button', { name: `${first?.name} löschen` }));
    await waitFor(() => expect(screen.queryByTestId(`${tab.kind}-${first?.id}`)).toBeNull());
    expect(sent(requests)).toContain(`DELETE /servers/s-1/${tab.kind}/${first?.id}`);
    if (second) {
      await user.click(screen.getByRole('button', { name: `${second.name} löschen` }));
      await waitFor(() => expect(sent(requests)).toContain(`DELETE /servers/s-1/${tab.kind}/${second.id}`));
      expect(screen.getByTestId(`${tab.kind}-${second.id}`)).toBeInTheDocument();
    } else {
      expect(screen.getByText(empty)).toBeInTheDocument();
    }
  });

  it.each([
    ['an empty list', { status: 200, data: [] }],
    ['a failed load', { status: 500 }],
  ] as [string, FakeAnswer][])('shows the empty text after %s', async (_case, answer) => {
    const requests = fakeBackend([], (request) => (request.method === 'GET' ? answer : undefined));
    setUp(tab);
    await waitFor(() => expect(requests).toHaveLength(1));
    expect(screen.getByText(empty)).toBeInTheDocument();
  });
});
