import { useState, type FormEvent } from 'react';
import { Link, useNavigate } from 'react-router';
import { sessionStore } from '../core/sessionStore';
import { register } from './authRequests';
import { AuthFrame, FormInput, SubmitButton } from './AuthFrame';
import { useRequestState } from './useRequestState';

export function RegisterScreen() {
  const navigate = useNavigate();
  const [username, setUsername] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [showPasswords, setShowPasswords] = useState(false);
  const { busy, error, setError, run } = useRequestState();

  function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (password !== confirmation) {
      setError('Die Passwörter stimmen nicht überein');
      return;
    }
    void run(async () => {
      const answer = await register(username, email, password);
      sessionStore.getState().login(answer.token, answer.user);
      void navigate('/app');
    }, 'Fehler bei der Registrierung');
  }

  const passwordType = showPasswords ? 'text' : 'password';
  const toggleLabel = showPasswords ? 'Passwort verbergen' : 'Passwort anzeigen';

  return (
    <AuthFrame subtitle="Account erstellen" error={error}>
      <form className="auth-form" onSubmit={submit}>
        <FormInput type="text" placeholder="Username" autoComplete="username" value={username} onChange={setUsername} />
        <FormInput type="email" placeholder="Email" autoComplete="email" value={email} onChange={setEmail} />
        <div className="password-field">
          <FormInput
            type={passwordType}
            placeholder="Passwort"
            autoComplete="new-password"
            value={password}
            onChange={setPassword}
          />
          <button
            type="button"
            className="password-toggle"
            tabIndex={-1}
            title={toggleLabel}
            aria-label={toggleLabel}
            onClick={() => setShowPasswords((shown) => !shown)}
          >
            {showPasswords ? '🙈' : '👁️'}
          </button>
        </div>
        <FormInput
          type={passwordType}
          placeholder="Passwort bestätigen"
          autoComplete="new-password"
          value={confirmation}
          onChange={setConfirmation}
        />
        <SubmitButton busy={busy} label="Registrieren" />
      </form>
      <p className="auth-links">
        Bereits ein Account? <Link to="/login">Einloggen</Link>
      </p>
    </AuthFrame>
  );
}
