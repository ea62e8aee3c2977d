import { useState, type FormEvent } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { apiClient } from '../core/apiClient';
import type { AuthAnswer } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { AuthFrame, SubmitButton } from './AuthFrame';
import { redirectTarget } from './redirectTarget';
import { useRequestState } from './useRequestState';

export function LoginScreen() {
  const navigate = useNavigate();
  const [searchParams] = useSearchParams();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const { busy, error, run } = useRequestState();

  function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    void run(async () => {
      const { data } = await apiClient.post<AuthAnswer>('/auth/login', { email, password });
      sessionStore.getState().login(data.token, data.user);
      void navigate(redirectTarget(searchParams.get('redirect')));
    }, 'Fehler beim Login');
  }

  return (
    <AuthFrame subtitle="Willkommen zurück" error={error}>
      <form className="auth-form" onSubmit={submit}>
        <input
          type="email"
          placeholder="Email"
          aria-label="Email"
          autoComplete="email"
          required
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
        <input
          type="password"
          placeholder="Passwort"
          aria-label="Passwort"
          autoComplete="current-password"
          required
          value={password}
          onChange={(event) => setPassword(event.target.value)}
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
