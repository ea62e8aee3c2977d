import { Navigate, Route, Routes } from 'react-router';
import { useSessionStore } from '../core/sessionStore';
import { ConfirmEmailScreen } from './ConfirmEmailScreen';
import { ForgotPasswordScreen } from './ForgotPasswordScreen';
import { InvitePage } from './InvitePage';
import { LoginScreen } from './LoginScreen';
import { MainShell } from './MainShell';
import { MessageLinkPage } from './MessageLinkPage';
import { RegisterScreen } from './RegisterScreen';
import { ResetPasswordScreen } from './ResetPasswordScreen';

/** Where a path that no route names leads; the guard looks at the token alone. */
export function homePath(token: string | null): '/app' | '/login' {
  return token === null ? '/login' : '/app';
}

export function AppRoutes() {
  const token = useSessionStore((state) => state.token);

  return (
    <Routes>
      <Route path="/login" element={<LoginScreen />} />
      <Route path="/register" element={<RegisterScreen />} />
      <Route path="/forgot-password" element={<ForgotPasswordScreen />} />
      <Route path="/reset-password" element={<ResetPasswordScreen />} />
      <Route path="/confirm-email" element={<ConfirmEmailScreen />} />
      <Route path="/app" element={token === null ? <Navigate to="/login" replace /> : <MainShell />} />
      <Route path="/invite/:code" element={<InvitePage />} />
      <Route path="/channels/:serverId/:channelId/:messageId" element={<MessageLinkPage />} />
      <Route path="*" element={<Navigate to={homePath(token)} replace />} />
    </Routes>
  );
}
