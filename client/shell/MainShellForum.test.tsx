import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createElement } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, expect, it } from 'vitest';
import type { Channel, ForumPost, ForumTag, Server } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { recordRequests, type RecordedRequest } from '../core/testing/fakeBackend';
import { FakeWebSocket } from '../core/testing/fakeWebSocket';
import { MainShell } from './MainShell';
import { resetShellWorld, settleRequests, textChannel } from './testing/shellHarness';

const server: Server = { id: 's-1', name: 'Alpha', owner_id: 'u-me' };
const forum = (id: string): Channel => ({ ...textChannel(id, 's-1'), type: 'forum' });
const tag: ForumTag = { id: 't-1', name: 'Hilfe' };
const post: ForumPost = {
  id: 'p-1',
  title: 'Erste Frage',
  creator_name: 'bernd',
  reply_count: 1,
  created_at: '2026-01-01T10:00:00Z',
  upvotes: 0,
  upvoted_by_me: false,
  pinned: false,
  archived: false,
  tags: [tag],
};

let requests: RecordedRequest[];
let restore: () => void;

beforeEach(() => {
  FakeWebSocket.install();
  sessionStore.setState({ token: 'tok-1', user: { id: 'u-me', username: 'alice' } });
  ({ requests, restore } = recordRequests((request) => {
    if (request.url === '/servers') return { status: 200, data: [server] };
    if (request.url === '/servers/s-1/channels') {
      return {
        status: 200,
        data: { channels: [forum('fragen'), forum('ideen'), textChannel('allgemein', 's-1')], categories: [] },
      };
    }
    if (request.url === '/channels/fragen/forum/posts') return { status: 200, data: [post] };
    if (request.url.endsWith('/forum/tags')) return { status: 200, data: [tag] };
    if (request.url === '/threads/p-1/messages') {
      return { status: 200, data: [{ id: 'r-1', username: 'carla', content: 'Meine Antwort' }] };
    }
    return { status: 200, data: [] };
  }));
});

afterEach(async () => {
  await settleRequests();
  restore();
  resetShellWorld();
});

const postLoads = () => requests.filter((request) => request.url === '/channels/fragen/forum/posts').length;

async function openForum(name: string) {
  await userEvent.click(screen.getByText(name));
  return screen.findByRole('region', { name: 'Forum' }, { timeout: 5000 });
}

it('shows a forum channel as its post list, a chosen post in its place, and the list again after either way back', async () => {
  render(createElement(MemoryRouter, null, createElement(MainShell)));
  act(() => {
    FakeWebSocket.latest().accept();
    FakeWebSocket.latest().receive({ type: 'auth_success' });
  });
  await userEvent.click(await screen.findByRole('button', { name: 'Alpha' }));
  await screen.findByText('fragen');

  await openForum('fragen');
  expect(screen.queryByPlaceholderText(/Nachricht in/)).not.toBeInTheDocument();
  await userEvent.click(await screen.findByRole('heading', { name: 'Erste Frage' }));
  expect(await screen.findByText('Meine Antwort')).toBeInTheDocument();
  // The owner of the server sees the post's owner buttons.
  expect(screen.getByRole('button', { name: 'Anpinnen' })).toBeInTheDocument();

  await userEvent.click(screen.getByRole('button', { name: '← Zurück zur Übersicht' }));
  expect(await screen.findByRole('heading', { name: 'Erste Frage' })).toBeInTheDocument();
  expect(postLoads()).toBe(2);

  await userEvent.click(screen.getByRole('heading', { name: 'Erste Frage' }));
  await screen.findByText('Meine Antwort');
  // Choosing the forum in the channel list again closes the post.
  await openForum('fragen');
  expect(await screen.findByRole('heading', { name: 'Erste Frage' })).toBeInTheDocument();
  expect(postLoads()).toBe(3);

  await userEvent.click(screen.getByText('allgemein'));
  expect(await screen.findByPlaceholderText('Nachricht in #allgemein')).toBeInTheDocument();
  expect(screen.queryByRole('region', { name: 'Forum' })).not.toBeInTheDocument();
});

it('another forum starts without the tag filter chosen in the previous one', async () => {
  render(createElement(MemoryRouter, null, createElement(MainShell)));
  act(() => {
    FakeWebSocket.latest().accept();
    FakeWebSocket.latest().receive({ type: 'auth_success' });
  });
  await userEvent.click(await screen.findByRole('button', { name: 'Alpha' }));
  await screen.findByText('fragen');

  const first = await openForum('fragen');
  const filter = await within(first).findByRole('group', { name: 'Tag-Filter' });
  await userEvent.click(within(filter).getByRole('button', { name: 'Hilfe' }));
  expect(within(filter).getByRole('button', { name: 'Alle' })).toHaveAttribute('aria-pressed', 'false');

  await userEvent.click(screen.getByText('ideen'));
  const second = await within(screen.getByRole('region', { name: 'Forum' })).findByRole('group', {
    name: 'Tag-Filter',
  });
  expect(within(second).getByRole('button', { name: 'Alle' })).toHaveAttribute('aria-pressed', 'true');
  expect(requests.some((request) => request.url === '/channels/ideen/forum/posts')).toBe(true);
});

it('offers to drop a file only where a composer takes it: a text channel, not a forum', async () => {
  const { container } = render(createElement(MemoryRouter, null, createElement(MainShell)));
  act(() => {
    FakeWebSocket.latest().accept();
    FakeWebSocket.latest().receive({ type: 'auth_success' });
  });
  await userEvent.click(await screen.findByRole('button', { name: 'Alpha' }));
  await screen.findByText('fragen');
  const dragFile = () => fireEvent.dragOver(container.firstElementChild!, { dataTransfer: { types: ['Files'] } });

  await openForum('fragen');
  dragFile();
  expect(screen.queryByText('📎 Datei hier ablegen')).not.toBeInTheDocument();

  await userEvent.click(screen.getByText('allgemein'));
  await screen.findByPlaceholderText('Nachricht in #allgemein');
  dragFile();
  expect(screen.getByText('📎 Datei hier ablegen')).toBeInTheDocument();
});
