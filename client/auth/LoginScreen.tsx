import { useState, type FormEvent } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { SESSION_ENDED_NOTICE, sessionStore, useSessionStore } from '../core/sessionStore';
import { login } from './authRequests';
import { AuthFrame, FormInput, SubmitButton } from './AuthFrame';
import { redirectTarget } from './redirectTarget';
import { useRequestState } from './useRequestState';

export function LoginScreen() {
  const navigate = useNavigate();
  const [searchParams] = useSearchParams();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const { busy, error, run } = useRequestState();
  const sessionEnded = useSessionStore((state) => state.ended);

  function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    void run(async () => {
      const answer = await login(email, password);
      sessionStore.getState().login(answer.token, answer.user);
      void navigate(redirectTarget(searchParams.get('redirect')));
    }, 'Fehler beim Login');
  }

  return (
    <AuthFrame subtitle="Willkommen zurück" error={error}>
      {sessionEnded ? (
        <p className="auth-notice" role="status">
          {SESSION_ENDED_NOTICE}
        </p>
      ) : null}
      <form className="auth-form" onSubmit={submit}>
        <FormInput type="email" placeholder="Email" autoComplete="email" value={email} onChange={setEmail} />
        <FormInput
          type="password"
          placeholder="Passwort"
          autoComplete="current-password"
          value={password}
          onChange={setPassword}
        />
        <SubmitButton busy={busy} label="Einloggen" />
      </form>
      <p className="auth-links">
        <Link to="/forgot-password">Passwort vergessen?</Link>
      </p>
      <p className="auth-links">
        Noch kein Account? <Link to="/register">Registrieren</Link>
      </p>
    </AuthFrame>
  );
}
