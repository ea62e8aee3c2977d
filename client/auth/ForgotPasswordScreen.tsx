import { useState, type FormEvent } from 'react';
import { Link } from 'react-router';
import { requestPasswordReset } from './authRequests';
import { AuthFrame, FormInput, SubmitButton } from './AuthFrame';
import { useRequestState } from './useRequestState';

export function ForgotPasswordScreen() {
  const [email, setEmail] = useState('');
  const [sent, setSent] = useState(false);
  const { busy, error, run } = useRequestState();

  function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    void run(async () => {
      await requestPasswordReset(email);
      setSent(true);
    }, 'Fehler beim Senden');
  }

  return (
    <AuthFrame subtitle="Passwort vergessen" error={error}>
      {sent ? (
        // The same text after every success, so the answer tells nothing about which addresses exist.
        <p className="auth-notice">
          Falls ein Konto mit dieser E-Mail existiert, wurde eine E-Mail mit weiteren Schritten gesendet. Schau auch im
          Spam-Ordner nach.
        </p>
      ) : (
        <form className="auth-form" onSubmit={submit}>
          <FormInput type="email" placeholder="Email" autoComplete="email" value={email} onChange={setEmail} />
          <SubmitButton busy={busy} label="Link senden" />
        </form>
      )}
      <p className="auth-links">
        <Link to="/login">Zurück zum Login</Link>
      </p>
    </AuthFrame>
  );
}
