import { act, render } from '@testing-library/react';
import { vi } from 'vitest';
import { StrictMode, useEffect } from 'react';
import { MemoryRouter, useLocation, useNavigate, type NavigateFunction } from 'react-router';
import { AppRoutes } from '../AppRoutes';

function RouterProbe({ onNavigate }: { onNavigate: (navigate: NavigateFunction) => void }) {
  const location = useLocation();
  const navigate = useNavigate();
  useEffect(() => onNavigate(navigate), [navigate, onNavigate]);
  return <output data-testid="location">{location.pathname + location.search}</output>;
}

/**
 * Renders the whole route table at `path`, the way the page mounts it (strict mode included, so
 * effects run twice as in development). `location()` reads the current path and query;
 * `navigate(to)` moves within the page as a link would. Resolves once the screen of the path is loaded.
 */
export async function renderApp(path: string) {
  let navigateInPage: NavigateFunction | undefined;
  const onNavigate = (navigate: NavigateFunction) => {
    navigateInPage = navigate;
  };
  const view = render(
    <StrictMode>
      <MemoryRouter initialEntries={[path]}>
        <AppRoutes />
        <RouterProbe onNavigate={onNavigate} />
      </MemoryRouter>
    </StrictMode>,
  );
  // The first load of a screen's module compiles it, which takes a while on a busy machine.
  await vi.waitFor(
    () => {
      if (view.container.querySelector('.screen-loading')) throw new Error('the screen is still loading');
    },
    { timeout: 10_000 },
  );
  return {
    ...view,
    location: () => view.getByTestId('location').textContent,
    navigate: (to: string) => act(() => void navigateInPage?.(to)),
  };
}
