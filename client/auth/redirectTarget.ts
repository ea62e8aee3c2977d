/**
 * Where to go after sign-in: the `redirect` query value when it is an in-app path, else "/app".
 * "//host" and "/\host" start with "/" but name another site, so they are not in-app paths.
 */
export function redirectTarget(redirect: string | null): string {
  if (redirect && redirect.startsWith('/') && !/^\/[/\\]/.test(redirect)) return redirect;
  return '/app';
}
