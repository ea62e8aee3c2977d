import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { call, startServer, type TestServer } from './testServer';

interface Operation {
  summary: string;
  security: Array<Record<string, string[]>>;
  responses: Record<string, unknown>;
  parameters?: Array<{ name: string; in: string }>;
}
interface OpenApiDocument {
  openapi: string;
  paths: Record<string, Record<string, Operation>>;
}

const methods = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE'];
const unknownPath = 'Unbekannter Pfad';

let server: TestServer;
let document: OpenApiDocument;

beforeAll(async () => {
  server = await startServer();
  const answer = await call(server, 'GET', '/openapi.json');
  expect(answer.status).toBe(200);
  expect(answer.headers.get('content-type')).toContain('application/json');
  document = answer.body as unknown as OpenApiDocument;
});

afterAll(async () => {
  await server?.stop();
});

/** The status, error text and Allow header of a request without session or body. */
async function probe(method: string, path: string) {
  const response = await fetch(`${server.origin}/api${path}`, { method });
  const text = await response.text();
  let error: unknown;
  try {
    error = (JSON.parse(text) as { error?: unknown }).error;
  } catch {
    error = undefined; // e.g. the metrics, which are plain text
  }
  return { status: response.status, error, allow: response.headers.get('allow') ?? '' };
}

/** A concrete path for a documented one: each parameter becomes a value that no literal segment has. */
const concrete = (path: string) => path.replace(/\{[A-Za-z]+\}/g, 'x0');
const segments = (path: string) => path.split('/').filter(Boolean);

/** The documented methods of every path that `path` matches, as the router matches them. */
function documentedMethods(path: string): string[] {
  const wanted = segments(path);
  const found = new Set<string>();
  for (const [pattern, operations] of Object.entries(document.paths)) {
    const parts = segments(pattern);
    const fits = parts.length === wanted.length && parts.every((part, i) => part.startsWith('{') || part === wanted[i]);
    if (fits) Object.keys(operations).forEach((method) => found.add(method.toUpperCase()));
  }
  return [...found].sort();
}

describe('the API description', () => {
  it('is an OpenAPI 3.1 document in which every operation says what it is and who may call it', () => {
    expect(document.openapi).toBe('3.1.0');
    const operations = Object.entries(document.paths).flatMap(([path, byMethod]) =>
      Object.entries(byMethod).map(([method, operation]) => ({ path, method, operation })),
    );
    expect(operations.length).toBeGreaterThan(100);
    for (const { path, method, operation } of operations) {
      expect(methods, path).toContain(method.toUpperCase());
      expect(operation.summary, `${method} ${path}`).not.toBe('');
      expect(Array.isArray(operation.security), `${method} ${path}`).toBe(true);
      const named = [...path.matchAll(/\{([A-Za-z]+)\}/g)].map((match) => match[1]);
      expect(operation.parameters?.map((parameter) => parameter.name) ?? [], `${method} ${path}`).toEqual(named);
    }
  });

  it('has no two paths that differ only in the names of their parameters', () => {
    const shapes = Object.keys(document.paths).map((path) => path.replace(/\{[A-Za-z]+\}/g, '{}'));
    expect(shapes.filter((shape, i) => shapes.indexOf(shape) !== i)).toEqual([]);
  });

  it('names each route the server answers with the sign-in it really needs', async () => {
    const wrong: string[] = [];
    for (const [path, byMethod] of Object.entries(document.paths)) {
      for (const [method, operation] of Object.entries(byMethod)) {
        const answer = await probe(method.toUpperCase(), concrete(path));
        const signedIn = operation.security.length > 0;
        const routed = answer.status !== 405 && answer.error !== unknownPath;
        if (!routed || (answer.status === 401) !== signedIn)
          wrong.push(`${method.toUpperCase()} ${path}: ${answer.status} ${String(answer.error)}`);
      }
    }
    expect(wrong).toEqual([]);
  });

  it('lists every method the server answers on each documented path, and no other', async () => {
    const wrong: string[] = [];
    for (const path of Object.keys(document.paths)) {
      const documented = documentedMethods(concrete(path));
      const other = methods.find((method) => !documented.includes(method));
      if (!other) continue;
      const answer = await probe(other, concrete(path));
      const allowed = answer.allow.split(', ').filter(Boolean).sort();
      if (answer.status !== 405 || allowed.join() !== documented.join())
        wrong.push(`${other} ${path}: ${answer.status}, allows [${allowed.join()}], documented [${documented.join()}]`);
    }
    expect(wrong).toEqual([]);
  });
});
