import { useEffect, useState, type FormEvent } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { resetPassword } from './authRequests';
import { AuthFrame, FormInput, SubmitButton } from './AuthFrame';
import { useRequestState } from './useRequestState';

/** How long the success text stays before the view moves on to the sign-in screen. */
export const RESET_REDIRECT_DELAY_MS = 2500;

export function ResetPasswordScreen() {
  const [searchParams] = useSearchParams();
  const token = searchParams.get('token');

  if (!token) {
    return (
      <AuthFrame
        subtitle="Passwort zurücksetzen"
        error='Kein gültiger Link. Bitte fordere einen neuen über "Passwort vergessen" an.'
      >
        <p className="auth-links">
          <Link to="/login">Zurück zum Login</Link>
        </p>
      </AuthFrame>
    );
  }
  return <ResetPasswordForm token={token} />;
}

function ResetPasswordForm({ token }: { token: string }) {
  const navigate = useNavigate();
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [done, setDone] = useState(false);
  const { busy, error, setError, run } = useRequestState();

  useEffect(() => {
    if (!done) return;
    const timer = window.setTimeout(() => void navigate('/login'), RESET_REDIRECT_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [done, navigate]);

  function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (password !== confirmation) {
      setError('Passwörter stimmen nicht überein');
      return;
    }
    void run(async () => {
      await resetPassword(token, password);
      setDone(true);
    }, 'Fehler beim Zurücksetzen');
  }

  return (
    <AuthFrame subtitle="Neues Passwort vergeben" error={error}>
      {done ? (
        <p className="auth-notice">Passwort erfolgreich geändert. Du wirst gleich zum Login weitergeleitet...</p>
      ) : (
        <form className="auth-form" onSubmit={submit}>
          <FormInput
            type="password"
            placeholder="Neues Passwort"
            autoComplete="new-password"
            value={password}
            onChange={setPassword}
          />
          <FormInput
            type="password"
            placeholder="Passwort bestätigen"
            autoComplete="new-password"
            value={confirmation}
            onChange={setConfirmation}
          />
          <SubmitButton busy={busy} label="Passwort ändern" />
        </form>
      )}
      <p className="auth-links">
        <Link to="/login">Zurück zum Login</Link>
      </p>
    </AuthFrame>
  );
}
