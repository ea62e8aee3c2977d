// Views that the first screen does not show stay out of the initial script: each comes from its own
// chunk, fetched when it is first rendered inside a <Suspense>.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

// As wide as React's lazy() takes it; each view keeps its own props through `Module[Name]`.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyView = ComponentType<any>;

/**
 * The view a module exports under `name`, loaded with the module at its first render. The caller writes the
 * `import()` itself, so that the bundler sees the literal path and gives the module a chunk of its own.
 */
export function lazyView<Module extends Record<Name, AnyView>, Name extends keyof Module & string>(
  load: () => Promise<Module>,
  name: Name,
): LazyExoticComponent<Module[Name]> {
  return lazy(() => load().then((module) => ({ default: module[name] })));
}
