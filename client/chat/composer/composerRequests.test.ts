import type { AxiosResponse, InternalAxiosRequestConfig } from 'axios';
import { afterEach, describe, expect, it } from 'vitest';
import { apiClient, TOKEN_KEY } from '../../core/apiClient';
import type { UploadedAttachment } from '../../core/records';
import { uploadAttachment } from './composerRequests';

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
