import { Link, useParams } from 'react-router';
import { useSessionStore } from '../core/sessionStore';
import { AuthFrame } from './AuthFrame';

/**
 * Landing view of an invite link. Signed out, it leads to the sign-in screen, which returns here
 * afterwards; joining the server is not offered yet.
 */
export function InvitePage() {
  const { code = '' } = useParams();
  const signedIn = useSessionStore((state) => state.token !== null);

  return (
    <AuthFrame subtitle="Einladung">
      <p className="auth-notice">
        Einladungscode: <code className="invite-code">{code}</code>
      </p>
      <p className="auth-links">
        {signedIn ? (
          <Link to="/app">Zur App</Link>
        ) : (
          <Link to={`/login?redirect=/invite/${encodeURIComponent(code)}`}>Einloggen</Link>
        )}
      </p>
    </AuthFrame>
  );
}
