import { Suspense, useEffect, type ComponentType } from 'react';
import { Navigate, Route, Routes, useNavigate } from 'react-router';
import { lazyView } from '../core/lazyView';
import { sessionStore, useSessionStore } from '../core/sessionStore';
import { MainShell } from './MainShell';

// The screens around the signed-in app are fetched when one of them is shown, so a signed-in start loads
// the shell alone.
const LoginScreen = lazyView(() => import('../auth/LoginScreen'), 'LoginScreen');
const RegisterScreen = lazyView(() => import('../auth/RegisterScreen'), 'RegisterScreen');
const ForgotPasswordScreen = lazyView(() => import('../auth/ForgotPasswordScreen'), 'ForgotPasswordScreen');
const ResetPasswordScreen = lazyView(() => import('../auth/ResetPasswordScreen'), 'ResetPasswordScreen');
const ConfirmEmailScreen = lazyView(() => import('../auth/ConfirmEmailScreen'), 'ConfirmEmailScreen');
const InvitePage = lazyView(() => import('./InvitePage'), 'InvitePage');
const MessageLinkPage = lazyView(() => import('./MessageLinkPage'), 'MessageLinkPage');

/** Each screen of the paths around the signed-in app. */
const SCREENS: readonly (readonly [path: string, Screen: ComponentType])[] = [
  ['/login', LoginScreen],
  ['/register', RegisterScreen],
  ['/forgot-password', ForgotPasswordScreen],
  ['/reset-password', ResetPasswordScreen],
  ['/confirm-email', ConfirmEmailScreen],
  ['/invite/:code', InvitePage],
  ['/channels/:serverId/:channelId/:messageId', MessageLinkPage],
];

/** Where a path that no route names leads; the guard looks at the token alone. */
export function homePath(token: string | null): '/app' | '/login' {
  return token === null ? '/login' : '/app';
}

export function AppRoutes() {
  const token = useSessionStore((state) => state.token);
  const navigate = useNavigate();

  // A session the backend ended leads to the sign-in screen from wherever the user was, not only from "/app";
  // only the moment it ends does, so that the user may go on from there to register or reset the password.
  useEffect(
    () =>
      sessionStore.subscribe((state, previous) => {
        if (state.ended && !previous.ended) void navigate('/login', { replace: true });
      }),
    [navigate],
  );

  return (
    <Routes>
      {SCREENS.map(([path, Screen]) => (
        <Route
          key={path}
          path={path}
          element={
            <Suspense fallback={<div className="screen-loading" />}>
              <Screen />
            </Suspense>
          }
        />
      ))}
      <Route path="/app" element={token === null ? <Navigate to="/login" replace /> : <MainShell />} />
      <Route path="*" element={<Navigate to={homePath(token)} replace />} />
    </Routes>
  );
}
