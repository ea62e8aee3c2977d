import { render, screen } from '@testing-library/react';
import { Component, Suspense, type ComponentProps, type ReactNode } from 'react';
import { describe, expect, expectTypeOf, it, vi } from 'vitest';
import { lazyView } from './lazyView';

function Greeting({ name }: { name: string }) {
  return <p>Hallo {name}</p>;
}
function Farewell() {
  return <p>Tschüss</p>;
}
const views = { Greeting, Farewell, GREETING_LIMIT: 3 };

/** A module load that the test finishes when it wants to. */
function deferredModule<Module>() {
  let finish: (module: Module) => void = () => undefined;
  let fail: (error: Error) => void = () => undefined;
  const promise = new Promise<Module>((resolve, reject) => {
    finish = resolve;
    fail = reject;
  });
  return { load: vi.fn(() => promise), finish, fail };
}

class Boundary extends Component<{ children: ReactNode }, { error: Error | null }> {
  state = { error: null as Error | null };
  static getDerivedStateFromError(error: Error) {
    return { error };
  }
  render() {
    return this.state.error ? <p role="alert">{this.state.error.message}</p> : this.props.children;
  }
}

describe('lazyView', () => {
  it('loads the module only at the first render, shows the fallback meanwhile, then the named export with its props', async () => {
    const module = deferredModule<typeof views>();
    const LazyGreeting = lazyView(module.load, 'Greeting');
    expect(module.load).not.toHaveBeenCalled();

    const { rerender } = render(
      <Suspense fallback={<p>Lädt…</p>}>
        <LazyGreeting name="Ada" />
      </Suspense>,
    );
    expect(module.load).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Lädt…')).toBeInTheDocument();

    module.finish(views);
    expect(await screen.findByText('Hallo Ada')).toBeInTheDocument();
    expect(screen.queryByText('Lädt…')).not.toBeInTheDocument();

    // Later renders and further instances use the module already loaded.
    rerender(
      <Suspense fallback={<p>Lädt…</p>}>
        <LazyGreeting name="Ada" />
        <LazyGreeting name="Grace" />
      </Suspense>,
    );
    expect(screen.getByText('Hallo Grace')).toBeInTheDocument();
    expect(module.load).toHaveBeenCalledTimes(1);
  });

  it('gives each view of one module its own export, named as the module exports it', async () => {
    const load = () => Promise.resolve(views);
    const LazyGreeting = lazyView(load, 'Greeting');
    const LazyFarewell = lazyView(load, 'Farewell');
    // The typecheck holds these: a name the module lacks or that is no view does not compile, and the view keeps its props.
    // @ts-expect-error: the module exports no such name.
    lazyView(load, 'Welcome');
    // @ts-expect-error: a number is no view.
    lazyView(load, 'GREETING_LIMIT');
    expectTypeOf<ComponentProps<typeof LazyGreeting>>().toEqualTypeOf<{ name: string }>();

    render(
      <Suspense fallback={null}>
        <LazyFarewell />
        <LazyGreeting name="Linus" />
      </Suspense>,
    );

    expect(await screen.findByText('Tschüss')).toBeInTheDocument();
    expect(screen.getByText('Hallo Linus')).toBeInTheDocument();
  });

  it('hands a failed load to the nearest error boundary', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const module = deferredModule<typeof views>();
    const LazyFarewell = lazyView(module.load, 'Farewell');

    render(
      <Boundary>
        <Suspense fallback={<p>Lädt…</p>}>
          <LazyFarewell />
        </Suspense>
      </Boundary>,
    );
    module.fail(new Error('Chunk nicht geladen'));

    expect(await screen.findByRole('alert')).toHaveTextContent('Chunk nicht geladen');
    expect(screen.queryByText('Tschüss')).not.toBeInTheDocument();
  });
});
