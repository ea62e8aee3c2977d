import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createRef } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { recordRequests } from '../../core/testing/fakeBackend';
import { ToastHost } from '../../shell/toasts';
import { Composer, composerPlaceholder, GIF_SEARCH_OFF, replyPreview, type ComposerProps } from './Composer';
import type { ComposerTarget } from './composerTypes';

function setUp(overrides: Partial<ComposerProps> = {}) {
  const inputRef = createRef<HTMLTextAreaElement>();
  const props: ComposerProps = {
    text: 'Hallo',
    pendingAttachment: null,
    replyTarget: null,
    uploading: false,
    uploadProgress: null,
    slowmodeRemaining: 0,
    canWrite: true,
    target: { kind: 'channel', name: 'allgemein' },
    users: [],
    roles: [],
    isOwner: false,
    serverId: 's-1',
    stickers: [],
    gifService: null,
    emojiPickerOpen: false,
    inputRef,
    onTextChange: vi.fn(),
    onPickFile: vi.fn(),
    onToggleSpoiler: vi.fn(),
    onRemoveAttachment: vi.fn(),
    onClearReply: vi.fn(),
    onSend: vi.fn(),
    onOpenPoll: vi.fn(),
    onSendPicked: vi.fn(),
    onEmojiPickerOpenChange: vi.fn(),
    ...overrides,
  };
  render(<Composer {...props} />);
  return { props, inputRef, user: userEvent.setup() };
}

const file = (name: string, type: string, bytes: number) => new File(['x'.repeat(bytes)], name, { type });

describe('composer texts', () => {
  it.each<[boolean, ComposerTarget, string]>([
    [true, { kind: 'channel', name: 'allgemein' }, 'Nachricht in #allgemein'],
    [true, { kind: 'dm', username: 'eve' }, 'Nachricht an @eve'],
    [false, { kind: 'channel', name: 'ankündigungen' }, '📢 Nur Admins können hier schreiben'],
  ])('may write %s to %j: %j', (canWrite, target, expected) => {
    expect(composerPlaceholder(canWrite, target)).toBe(expected);
  });

  it.each([
    ['kurz', 'kurz'],
    ['a'.repeat(60), 'a'.repeat(60)],
    ['a'.repeat(61), `${'a'.repeat(60)}...`],
    ['😀'.repeat(61), `${'😀'.repeat(60)}...`],
  ])('reply preview of %j', (content, expected) => {
    expect(replyPreview(content)).toBe(expected);
  });
});

describe('composer', () => {
  it('shows the row with its buttons; no sticker button without stickers', async () => {
    const { props, user } = setUp();
    const form = screen.getByRole('textbox', { name: 'Nachricht in #allgemein' }).closest('form');
    expect(form).toHaveClass('chat-input-form');
    expect(screen.getByRole('button', { name: 'Datei hochladen' })).toHaveAttribute('title', 'Datei hochladen');
    expect(screen.getByRole('button', { name: 'Emoji' })).toHaveTextContent('😊');
    expect(screen.queryByRole('button', { name: 'Sticker' })).toBeNull();
    expect(screen.getByRole('button', { name: 'GIF' })).toHaveTextContent('GIF');

    await user.click(screen.getByRole('button', { name: 'Umfrage erstellen' }));
    expect(props.onOpenPoll).toHaveBeenCalledOnce();
    await user.click(screen.getByRole('button', { name: 'Senden' }));
    expect(props.onSend).toHaveBeenCalledOnce();
  });

  it('a chosen sticker is sent at once as its text and the picker closes', async () => {
    const { props, user } = setUp({
      stickers: [{ id: 'st-1', name: 'winken', url: '/uploads/stickers/st-1.png', server_name: 'Falkenhorst' }],
    });
    await user.click(screen.getByRole('button', { name: 'Sticker' }));
    await user.click(await screen.findByRole('button', { name: 'winken' }));
    expect(props.onSendPicked).toHaveBeenCalledExactlyOnceWith('[sticker:st-1:winken]');
    expect(screen.queryByRole('dialog', { name: 'Sticker' })).toBeNull();
    expect(props.onTextChange).not.toHaveBeenCalled();
  });

  it('a chosen GIF is sent at once as its address and the picker closes', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(() =>
        Promise.resolve({
          ok: true,
          status: 200,
          json: () =>
            Promise.resolve({
              results: [
                { id: 'g1', content_description: 'Katze', media: [{ tinygif: { url: 'https://m/katze.gif' } }] },
              ],
            }),
        }),
      ),
    );
    try {
      const { props, user } = setUp({ gifService: { baseUrl: 'https://gifs.example.org', key: 'K', attribution: '' } });
      await user.click(screen.getByRole('button', { name: 'GIF' }));
      await user.click(await screen.findByRole('button', { name: 'Katze' }));
      expect(props.onSendPicked).toHaveBeenCalledExactlyOnceWith('https://m/katze.gif');
      expect(screen.queryByRole('dialog', { name: 'GIFs' })).toBeNull();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('without a GIF service the "GIF" button says so instead of opening a picker', async () => {
    render(<ToastHost />);
    const { user } = setUp({ gifService: null });
    const button = screen.getByRole('button', { name: 'GIF' });
    expect(button).toHaveAttribute('title', GIF_SEARCH_OFF);
    await user.click(button);
    expect(screen.queryByRole('dialog', { name: 'GIFs' })).toBeNull();
    expect(screen.getByRole('status')).toHaveTextContent(GIF_SEARCH_OFF);
  });

  it("the emoji picker offers the open server's emojis", async () => {
    const recorded = recordRequests(() => ({ status: 200, data: [{ id: 'e1', name: 'falke', url: '/e1.png' }] }));
    try {
      setUp({ emojiPickerOpen: true, serverId: 's-9' });
      expect(await screen.findByRole('tab', { name: 'Server' })).toBeInTheDocument();
      expect(recorded.requests.map((request) => request.url)).toEqual(['/servers/s-9/emojis']);
    } finally {
      recorded.restore();
    }
  });

  it('"📎" chooses one file of any type', async () => {
    const { props, user } = setUp();
    const chooser = screen.getByTestId<HTMLInputElement>('composer-file');
    expect(chooser.multiple).toBe(false);
    expect(chooser.accept).toBe('');
    const chosen = file('plan.pdf', 'application/pdf', 10);
    await user.upload(chooser, chosen);
    expect(props.onPickFile).toHaveBeenCalledExactlyOnceWith(chosen);
  });

  it('the attachment bar shows name and size; the spoiler box only for images', async () => {
    const picture = setUp({ pendingAttachment: { file: file('katze.png', 'image/png', 3000), isSpoiler: false } });
    expect(screen.getByText('katze.png')).toBeInTheDocument();
    expect(screen.getByText('(3KB)')).toBeInTheDocument();
    await picture.user.click(screen.getByRole('checkbox', { name: 'Spoiler' }));
    expect(picture.props.onToggleSpoiler).toHaveBeenCalledExactlyOnceWith(true);
    await picture.user.click(screen.getByRole('button', { name: 'Anhang entfernen' }));
    expect(picture.props.onRemoveAttachment).toHaveBeenCalledOnce();
  });

  it('no spoiler box for other files', () => {
    setUp({ pendingAttachment: { file: file('plan.pdf', 'application/pdf', 1500), isSpoiler: false } });
    expect(screen.getByText('(1KB)')).toBeInTheDocument();
    expect(screen.queryByRole('checkbox')).toBeNull();
  });

  it('the reply bar names the author and the start of the message; "✕" clears it', async () => {
    const { props, user } = setUp({ replyTarget: { id: 'm-1', username: 'eve', content: 'b'.repeat(70) } });
    const bar = screen.getByText(/Antwort an/).closest('.reply-bar');
    expect(bar).toHaveTextContent(`↩Antwort an @eve: ${'b'.repeat(60)}...`);
    expect(screen.getByText('@eve').tagName).toBe('STRONG');
    await user.click(screen.getByRole('button', { name: 'Antwort abbrechen' }));
    expect(props.onClearReply).toHaveBeenCalledOnce();
  });

  it('a chosen emoji is appended, the picker closes and the text area gets the focus', async () => {
    const { props, inputRef, user } = setUp({ emojiPickerOpen: true });
    await user.click(screen.getByRole('button', { name: '🔥' }));
    expect(props.onTextChange).toHaveBeenCalledExactlyOnceWith('Hallo🔥');
    expect(props.onEmojiPickerOpenChange).toHaveBeenCalledExactlyOnceWith(false);
    expect(inputRef.current).toHaveFocus();
  });

  it.each([
    [false, true],
    [true, false],
  ])('"😊" with the picker open %s asks for %s once', async (open, next) => {
    const { props, user } = setUp({ emojiPickerOpen: open });
    await user.click(screen.getByRole('button', { name: 'Emoji' }));
    expect(props.onEmojiPickerOpenChange).toHaveBeenCalledExactlyOnceWith(next);
  });

  it.each([
    [null, 'Lädt...'],
    [42, 'Lädt... 42 %'],
  ])('while uploading with progress %s it shows %j and cannot send', (uploadProgress, expected) => {
    setUp({ uploading: true, uploadProgress });
    expect(screen.getByRole('status')).toHaveTextContent(expected);
    expect(screen.getByRole('button', { name: 'Senden' })).toBeDisabled();
  });

  it('shows the slowmode countdown only while it runs', () => {
    setUp({ slowmodeRemaining: 7 });
    expect(screen.getByText('⏱️ 7s')).toBeInTheDocument();
  });

  it('shows no countdown and no upload without them', () => {
    setUp();
    expect(screen.queryByText(/⏱️/)).toBeNull();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('without the right to write, the text area and the send button are disabled', () => {
    setUp({ canWrite: false });
    expect(screen.getByRole('textbox', { name: '📢 Nur Admins können hier schreiben' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Senden' })).toBeDisabled();
  });
});
