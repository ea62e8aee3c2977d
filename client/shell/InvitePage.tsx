// The landing view of an invite link, reachable signed in or out, outside the main shell.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useNavigate, useParams } from 'react-router';
import { errorText } from '../core/errorText';
import { countText } from '../core/plural';
import { useSessionStore } from '../core/sessionStore';
import { invitePreview, joinServer, type InvitePreview } from './serverRequests';
import '../auth/auth.css';
import './invitePage.css';

export const JOINED_REDIRECT_MS = 1500;
const INVALID_LINK = 'Ungültiger oder abgelaufener Invite-Link';

/** "1 Mitglied", "2 Mitglieder". */
export function memberCountText(count: number): string {
  return countText(count, 'Mitglied', 'Mitglieder');
}

function Card({ children }: { children: ReactNode }) {
  return (
    <div className="auth-page">
      <section className="auth-box invite-card">
        <h1 className="auth-title">KESTRUN</h1>
        {children}
      </section>
    </div>
  );
}

export function InvitePage() {
  const { code = '' } = useParams();
  const navigate = useNavigate();
  const signedIn = useSessionStore((state) => state.token !== null);
  const [preview, setPreview] = useState<InvitePreview | null>(null);
  const [error, setError] = useState('');
  const [joining, setJoining] = useState(false);
  const [joined, setJoined] = useState(false);

  // Once per code, also when strict mode mounts the page twice.
  const requestedCode = useRef<string | null>(null);
  useEffect(() => {
    if (requestedCode.current === code) return;
    requestedCode.current = code;
    setPreview(null);
    setError('');
    const current = () => requestedCode.current === code;
    invitePreview(code)
      .then((data) => {
        if (!current()) return;
        if (data && typeof data.name === 'string') setPreview(data);
        else setError(INVALID_LINK);
      })
      .catch(() => current() && setError(INVALID_LINK));
  }, [code]);

  useEffect(() => {
    if (!joined) return;
    const timer = setTimeout(() => void navigate('/app'), JOINED_REDIRECT_MS);
    return () => clearTimeout(timer);
  }, [joined, navigate]);

  async function join() {
    if (!signedIn) {
      void navigate(`/login?redirect=/invite/${encodeURIComponent(code)}`);
      return;
    }
    setJoining(true);
    try {
      await joinServer(code);
      setJoined(true);
    } catch (failure) {
      setError(errorText(failure, 'Fehler beim Beitreten'));
    } finally {
      setJoining(false);
    }
  }

  if (error) {
    return (
      <Card>
        <div className="invite-card-icon">⚠️</div>
        <p>{error}</p>
        <button type="button" className="button-primary" onClick={() => void navigate('/app')}>
          Zur App
        </button>
      </Card>
    );
  }
  if (joined) {
    return (
      <Card>
        <div className="invite-card-icon">✅</div>
        <p>Erfolgreich beigetreten!</p>
        <p className="auth-notice">Weiterleitung...</p>
      </Card>
    );
  }
  if (!preview) {
    return (
      <Card>
        <div className="spinner" role="progressbar" />
        <p>Lade Server-Info...</p>
      </Card>
    );
  }
  return (
    <Card>
      <div className="invite-card-icon">{preview.name.charAt(0).toUpperCase()}</div>
      <h2 className="auth-subtitle">{preview.name}</h2>
      <p className="auth-notice">{memberCountText(preview.member_count)}</p>
      <button type="button" className="button-primary" disabled={joining} onClick={() => void join()}>
        {joining ? 'Trete bei...' : 'Server beitreten'}
      </button>
      {signedIn ? null : <p className="auth-notice">Du wirst zum Login weitergeleitet</p>}
    </Card>
  );
}
