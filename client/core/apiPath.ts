// Every request module builds its paths here, so a value inside a path is encoded the same way everywhere.

/**
 * An API path from a template whose every interpolated value is encoded as one path segment (or one
 * query value): `apiPath`/servers/${id}/channels``. A value can never add a segment or a query of its own.
 */
export function apiPath(parts: TemplateStringsArray, ...values: readonly (string | number)[]): string {
  let path = parts[0] ?? '';
  values.forEach((value, index) => {
    path += encodeURIComponent(String(value)) + (parts[index + 1] ?? '');
  });
  return path;
}
