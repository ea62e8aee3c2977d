import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import type { Attachment, DirectMessage, Message } from '../../core/records';
import { recordRequests, type FakeAnswer } from '../../core/testing/fakeBackend';
import { mediaUrl } from '../../core/mediaUrl';
import { closeLightbox, lightboxStore } from './lightboxStore';
import { MessageBody } from './MessageBody';
import { catSticker, contentContext } from './testContext';

let restore: (() => void) | null = null;
afterEach(() => {
  restore?.();
  restore = null;
  closeLightbox();
});

/** Answers every preview request with `answer` and records what was asked. */
function previewBackend(answer: (url: string) => FakeAnswer) {
  const backend = recordRequests((request) => answer(request.url));
  restore = backend.restore;
  return backend.requests;
}

function message(content: string, fields: Partial<Message> = {}): Message {
  return {
    id: 'm-1',
    channel_id: 'c-1',
    user_id: 'u-1',
    username: 'Bernd',
    content,
    created_at: '2024-05-01T10:00:00Z',
    ...fields,
  };
}

function show(content: string, fields: Partial<Message> = {}) {
  return render(<MessageBody message={message(content, fields)} {...contentContext()} />);
}

/** Lets every pending preview answer arrive. */
async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const picture = 'https://bilder.example/katze.PNG?groesse=gross';

describe('pictures linked in the text', () => {
  it('content that is only a picture address shows the picture alone, which opens the lightbox', async () => {
    const requests = previewBackend(() => ({ status: 200, data: { title: 'nie' } }));
    const { container } = show(`  ${picture} `);
    expect(container.querySelector('.msg-content')).toBeNull();
    const image = container.querySelector('img.msg-linked-img');
    expect(image).toHaveAttribute('src', picture);
    expect(image).toHaveAttribute('loading', 'lazy');
    await userEvent.click(image as Element);
    expect(lightboxStore.getState().picture).toEqual({ url: picture, filename: '' });
    await settle();
    expect(requests).toEqual([]);
  });

  it('text around the address shows text and picture, and no preview is fetched', async () => {
    const requests = previewBackend(() => ({ status: 200, data: { title: 'nie' } }));
    const { container } = show(`Schau mal ${picture} und https://news.example/artikel`);
    expect(container.querySelector('.msg-content')).toHaveTextContent(`Schau mal ${picture}`);
    expect(container.querySelectorAll('img.msg-linked-img')).toHaveLength(1);
    await settle();
    expect(requests).toEqual([]);
    expect(container.querySelector('.link-previews')).toBeNull();
  });

  it('at most three pictures are drawn', () => {
    previewBackend(() => 'network');
    const addresses = ['a.gif', 'b.jpg', 'c.webp', 'd.jpeg'].map((name) => `https://bilder.example/${name}`);
    const { container } = show(addresses.join(' '));
    expect([...container.querySelectorAll('img.msg-linked-img')].map((image) => image.getAttribute('src'))).toEqual(
      addresses.slice(0, 3),
    );
  });
});

describe('link preview strip', () => {
  const longDescription = 'x'.repeat(250);

  it('asks the backend for a page and draws its card', async () => {
    const requests = previewBackend(() => ({
      status: 200,
      data: {
        title: 'Neue Brücke eröffnet',
        description: longDescription,
        image: 'https://news.example/bruecke.jpg',
        siteName: 'Nachrichten',
      },
    }));
    const { container } = show('Lies https://news.example/artikel?id=7&x=1');
    const card = await waitFor(() => {
      const found = container.querySelector('a.link-embed');
      expect(found).not.toBeNull();
      return found as HTMLElement;
    });
    expect(requests.map((request) => request.url)).toEqual([
      '/link-preview?url=https%3A%2F%2Fnews.example%2Fartikel%3Fid%3D7%26x%3D1',
    ]);
    expect(card).toHaveAttribute('href', 'https://news.example/artikel?id=7&x=1');
    expect(card).toHaveAttribute('target', '_blank');
    expect(card).toHaveAttribute('rel', 'noopener noreferrer');
    expect(card).toHaveTextContent('Nachrichten');
    expect(card.querySelector('.link-embed-title')).toHaveTextContent('Neue Brücke eröffnet');
    expect(card.querySelector('.link-embed-desc')?.textContent).toBe(`${'x'.repeat(200)}...`);

    const image = card.querySelector('img.link-embed-img');
    expect(image).toHaveAttribute('src', 'https://news.example/bruecke.jpg');
    fireEvent.error(image as Element);
    expect(card.querySelector('img.link-embed-img')).toBeNull();
  });

  it('uses only an http(s) picture from the answer', async () => {
    previewBackend(() => ({ status: 200, data: { title: 'Seite', image: 'javascript:alert(1)' } }));
    const { container } = show('https://seite.example/');
    await waitFor(() => expect(container.querySelector('.link-embed-title')).toHaveTextContent('Seite'));
    expect(container.querySelector('img')).toBeNull();
  });

  it.each<[string, FakeAnswer]>([
    ['a server error', { status: 502, data: { error: 'Vorschau nicht möglich' } }],
    ['no answer at all', 'network'],
    ['an answer without title', { status: 200, data: { description: 'ohne Titel', siteName: 'X' } }],
    ['an empty title', { status: 200, data: { title: '' } }],
    ['an answer that is no object', { status: 200, data: 'Titel' }],
  ])('%s shows nothing for that link', async (_name, answer) => {
    const requests = previewBackend(() => answer);
    const { container } = show('https://kaputt.example/seite');
    await waitFor(() => expect(requests).toHaveLength(1));
    await settle();
    expect(container.querySelector('.link-previews')).toBeNull();
  });

  it('embeds video and music players from the parsed id and asks the backend only for other pages', async () => {
    const requests = previewBackend(() => ({ status: 200, data: { title: 'Andere Seite' } }));
    const { container } = show(
      [
        'https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42',
        'https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC?si=abc',
        'https://andere.example/',
      ].join(' '),
    );
    await waitFor(() => expect(container.querySelectorAll('.link-previews > *')).toHaveLength(3));
    expect(requests.map((request) => request.url)).toEqual(['/link-preview?url=https%3A%2F%2Fandere.example%2F']);

    const [youtube, spotify] = container.querySelectorAll('iframe');
    expect(youtube).toHaveAttribute('src', 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ');
    expect(youtube).toHaveAttribute(
      'allow',
      'accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture',
    );
    expect(youtube).toHaveAttribute('allowfullscreen');
    expect(spotify).toHaveAttribute('src', 'https://open.spotify.com/embed/track/4uLU6hMCjMI75M1A2tKUQC');
    expect(spotify).toHaveAttribute(
      'allow',
      'autoplay; clipboard-write; encrypted-media; fullscreen; picture-in-picture',
    );
    for (const frame of [youtube, spotify]) {
      const sandbox = frame?.getAttribute('sandbox')?.split(' ') ?? [];
      expect(sandbox).toEqual(expect.arrayContaining(['allow-scripts', 'allow-same-origin']));
      expect(sandbox).not.toContain('allow-top-navigation');
    }
  });

  it('previews the first three distinct addresses only', async () => {
    const requests = previewBackend((url) => ({ status: 200, data: { title: url } }));
    const { container } = show(
      'https://a.example/ https://a.example/ https://b.example/ https://c.example/ https://d.example/',
    );
    await waitFor(() => expect(container.querySelectorAll('.link-embed')).toHaveLength(3));
    expect(requests.map((request) => decodeURIComponent(request.url.split('=')[1] ?? ''))).toEqual([
      'https://a.example/',
      'https://b.example/',
      'https://c.example/',
    ]);
  });

  it('fetches again when the content changes and drops the old previews', async () => {
    const requests = previewBackend((url) => ({ status: 200, data: { title: decodeURIComponent(url) } }));
    const { container, rerender } = show('https://alt.example/');
    await waitFor(() => expect(container.querySelector('.link-embed-title')).toHaveTextContent('alt.example'));

    rerender(<MessageBody message={message('jetzt https://neu.example/')} {...contentContext()} />);
    await waitFor(() => expect(container.querySelector('.link-embed-title')).toHaveTextContent('neu.example'));
    expect(container.querySelectorAll('.link-embed')).toHaveLength(1);
    expect(requests).toHaveLength(2);
  });
});

describe('attachments', () => {
  const file = (fields: Partial<Attachment>): Attachment => ({
    url: '/uploads/a1',
    filename: 'datei',
    mimetype: 'application/octet-stream',
    size: 0,
    ...fields,
  });

  it('are drawn by type: video, picture with lightbox, file link with size', async () => {
    const { container } = show(' ', {
      attachments: [
        file({ url: '/uploads/film.mp4', filename: 'film.mp4', mimetype: 'video/mp4' }),
        file({ url: '/uploads/foto.png', filename: 'foto.png', mimetype: 'image/png' }),
        file({ url: '/uploads/bericht.pdf', filename: 'bericht.pdf', mimetype: 'application/pdf', size: 1536 }),
      ],
    });
    expect(container.querySelector('video')).toHaveAttribute('src', mediaUrl('/uploads/film.mp4'));
    expect(container.querySelector('video')).toHaveAttribute('controls');

    await userEvent.click(screen.getByRole('img', { name: 'foto.png' }));
    expect(lightboxStore.getState().picture).toEqual({ url: mediaUrl('/uploads/foto.png'), filename: 'foto.png' });

    const link = container.querySelector('a.msg-file');
    expect(link).toHaveTextContent(/^📎 bericht\.pdf \(2KB\)$/);
    expect(link).toHaveAttribute('href', mediaUrl('/uploads/bericht.pdf'));
    expect(link).toHaveAttribute('target', '_blank');
    expect(link).toHaveAttribute('rel', 'noopener noreferrer');
  });

  it('a spoiler picture reveals on the first click and opens the lightbox on the next', async () => {
    const { container } = show(' ', {
      attachments: [
        file({ url: '/uploads/geheim.png', filename: 'geheim.png', mimetype: 'image/png', is_spoiler: true }),
      ],
    });
    const wrap = container.querySelector('.spoiler-img-wrap') as HTMLElement;
    expect(wrap).not.toHaveClass('revealed');
    expect(wrap).toHaveTextContent('Spoiler anzeigen');

    await userEvent.click(wrap);
    expect(wrap).toHaveClass('revealed');
    expect(wrap).not.toHaveTextContent('Spoiler anzeigen');
    expect(lightboxStore.getState().picture).toBeNull();

    await userEvent.click(wrap);
    expect(lightboxStore.getState().picture).toEqual({ url: mediaUrl('/uploads/geheim.png'), filename: 'geheim.png' });
  });

  it.each([
    ['empty', ''],
    ['blank', '  \n '],
  ])('with %s content draw the file alone, with no empty text line above it', (_name, content) => {
    const { container } = show(content, {
      attachments: [file({ url: '/uploads/foto.png', filename: 'foto.png', mimetype: 'image/png' })],
    });
    const body = container.querySelector('.msg-body');
    expect(body?.querySelector('.msg-content')).toBeNull();
    expect(body?.firstElementChild).toContainElement(screen.getByRole('img', { name: 'foto.png' }));
  });

  it('a direct message carries its single attachment', () => {
    const direct: DirectMessage = {
      id: 'd-1',
      sender_id: 'u-1',
      receiver_id: 'u-2',
      username: 'Bernd',
      content: 'hier',
      created_at: '2024-05-01T10:00:00Z',
      attachment: file({ url: '/uploads/notiz.txt', filename: 'notiz.txt', mimetype: 'text/plain', size: 400 }),
    };
    const { container } = render(<MessageBody message={direct} {...contentContext()} />);
    expect(container.querySelector('.msg-content')).toHaveTextContent('hier');
    expect(container.querySelector('a.msg-file')).toHaveTextContent('📎 notiz.txt (0KB)');
  });
});

describe('sticker messages', () => {
  it('draw the sticker the user has, and nothing else of the content', () => {
    show(`[sticker:${catSticker.id}:${catSticker.name}]`);
    const image = screen.getByRole('img', { name: catSticker.name });
    expect(image).toHaveAttribute('src', mediaUrl(catSticker.url));
    expect(image).toHaveAttribute('title', catSticker.name);
    expect(screen.queryByText(/sticker:/)).toBeNull();
  });

  it('draw a placeholder with the name when the sticker is not available', () => {
    const { container } = show('[sticker:st-9:Tanzbär]');
    expect(container).toHaveTextContent(/^🎭Sticker "Tanzbär" nicht verfügbar \(Server-Mitgliedschaft erforderlich\)$/);
    expect(container.querySelector('img')).toBeNull();
  });

  it('never turn an address in the sticker text into a picture or a preview', async () => {
    const requests = previewBackend(() => ({ status: 200, data: { title: 'nie' } }));
    const { container } = show('[sticker:st-9:https://bilder.example/x.png]');
    await settle();
    expect(container.querySelector('img')).toBeNull();
    expect(requests).toEqual([]);
  });
});
