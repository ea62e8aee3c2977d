import type { AxiosResponse, InternalAxiosRequestConfig } from 'axios';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { apiClient, TOKEN_KEY } from '../core/apiClient';
import type { UploadedAttachment } from '../core/records';
import { recordRequests, type RecordedRequest } from '../core/testing/fakeBackend';
import {
  composerRequests,
  linkPreview,
  messagesAround,
  reorderChannels,
  reportMessage,
  setPinned,
  toggleReaction,
  uploadAttachment,
  votePoll,
} from './chatRequests';

const original = apiClient.defaults.adapter;
afterEach(() => {
  apiClient.defaults.adapter = original;
});

const STORED: UploadedAttachment = {
  url: '/uploads/b2.pdf',
  filename: 'plan.pdf',
  mimetype: 'application/pdf',
  size: 5,
};

describe('attachment upload', () => {
  it('posts the file as the multipart field "file" with the token, reports progress and resolves the answer', async () => {
    localStorage.setItem(TOKEN_KEY, 'geheim');
    let seen: InternalAxiosRequestConfig | null = null;
    apiClient.defaults.adapter = (config): Promise<AxiosResponse> => {
      seen = config;
      for (const loaded of [0, 1, 3, 5])
        config.onUploadProgress?.({ loaded, total: 5, bytes: 1, lengthComputable: true });
      config.onUploadProgress?.({ loaded: 5, total: undefined, bytes: 0, lengthComputable: false });
      return Promise.resolve({ status: 200, statusText: 'OK', headers: {}, config, data: STORED });
    };
    const file = new File(['%PDF-'], 'plan.pdf', { type: 'application/pdf' });
    const reported: number[] = [];

    await expect(uploadAttachment(file, (percent) => reported.push(percent))).resolves.toEqual(STORED);

    const config = seen as InternalAxiosRequestConfig | null;
    expect(config?.method).toBe('post');
    expect(config?.url).toBe('/upload/attachment');
    expect(config?.headers.get('Authorization')).toBe('Bearer geheim');
    const form = config?.data as FormData;
    expect(form).toBeInstanceOf(FormData);
    expect([...form.keys()]).toEqual(['file']);
    expect(form.get('file')).toBe(file);
    expect(reported).toEqual([0, 20, 60, 100]);
  });

  it('rejects when the backend refuses the file', async () => {
    apiClient.defaults.adapter = (config): Promise<AxiosResponse> =>
      Promise.reject(
        Object.assign(new Error('Request failed with status code 413'), {
          isAxiosError: true,
          config,
          response: { status: 413, data: { error: 'Datei zu groß' } },
        }),
      );
    await expect(uploadAttachment(new File(['x'], 'a.bin'), () => undefined)).rejects.toMatchObject({
      response: { status: 413 },
    });
  });
});

describe('paths of the chat requests', () => {
  // Ids and values as odd as a path can meet: each must stay one segment of its own.
  const odd = 'a/b ?c#ü';
  const enc = 'a%2Fb%20%3Fc%23%C3%BC';
  let requests: RecordedRequest[];
  let restore: () => void;
  beforeEach(() => ({ requests, restore } = recordRequests(() => ({ status: 200, data: [] }))));
  afterEach(() => restore());

  it.each([
    ['messages around', () => messagesAround(odd, 'm 1'), `GET /channels/${enc}/messages/around/m%201`],
    [
      'a reaction',
      () => toggleReaction('c-1', odd, ':party cat:'),
      `POST /channels/c-1/messages/${enc}/reactions/%3Aparty%20cat%3A`,
    ],
    [
      'a vote',
      () => votePoll('c-1', 'm-1', odd, 'o#2'),
      `POST /channels/c-1/messages/m-1/polls/${enc}/options/o%232/vote`,
    ],
    ['an unpin', () => setPinned(odd, 'm-1', false), `DELETE /channels/${enc}/pins/m-1`],
    ['a report', () => reportMessage(odd, 'Spam'), `POST /messages/${enc}/report`],
    ['a kick', () => composerRequests.kickMember(odd, 'u?1'), `DELETE /servers/${enc}/members/u%3F1`],
    ['a channel order', () => reorderChannels(odd, []), `POST /servers/${enc}/channels/reorder`],
    [
      'a link preview',
      () => linkPreview('https://x.org/?a=1&b=2', new AbortController().signal),
      'GET /link-preview?url=https%3A%2F%2Fx.org%2F%3Fa%3D1%26b%3D2',
    ],
  ])('%s', async (_name, call, request) => {
    await call();
    expect(requests.map((entry) => `${entry.method} ${entry.url}`)).toEqual([request]);
  });
});
