import { AxiosError, type AxiosHeaders, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { apiClient } from '../apiClient';

export interface RecordedRequest {
  method: string;
  url: string;
  headers: AxiosHeaders;
  /** The body as it would go over the wire (JSON text for plain objects). */
  data: unknown;
  /** The body parsed back from JSON, for convenient assertions. */
  json: unknown;
}

/** What the fake backend answers; `'network'` stands for a request that gets no answer at all. */
export type FakeAnswer = { status: number; data?: unknown } | 'network';

/**
 * Puts a fake transport under `apiClient`, so the real request hook and error handling run while no
 * request leaves the process. Returns the list of requests seen and a function that puts the real
 * transport back.
 */
export function recordRequests(answer: (request: RecordedRequest) => FakeAnswer | Promise<FakeAnswer>): {
  requests: RecordedRequest[];
  restore: () => void;
} {
  const requests: RecordedRequest[] = [];
  const original = apiClient.defaults.adapter;

  apiClient.defaults.adapter = async (config: InternalAxiosRequestConfig): Promise<AxiosResponse> => {
    const request: RecordedRequest = {
      method: (config.method ?? 'get').toUpperCase(),
      url: config.url ?? '',
      headers: config.headers,
      data: config.data,
      json: typeof config.data === 'string' ? safeParse(config.data) : undefined,
    };
    requests.push(request);
    const result = await answer(request);
    if (result === 'network') {
      throw new AxiosError('Network Error', AxiosError.ERR_NETWORK, config);
    }
    const response: AxiosResponse = {
      status: result.status,
      statusText: String(result.status),
      headers: {},
      config,
      data: result.data,
    };
    if (result.status >= 200 && result.status < 300) return response;
    throw new AxiosError(
      `Request failed with status code ${result.status}`,
      AxiosError.ERR_BAD_REQUEST,
      config,
      null,
      response,
    );
  };

  return {
    requests,
    restore: () => {
      apiClient.defaults.adapter = original;
    },
  };
}

function safeParse(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}
