import { useEffect, useRef, useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { errorText } from '../core/errorText';
import { confirmEmail } from './authRequests';
import { AuthFrame } from './AuthFrame';

type Confirmation = { state: 'loading' } | { state: 'success' } | { state: 'error'; text: string };

export function ConfirmEmailScreen() {
  const [searchParams] = useSearchParams();
  const token = searchParams.get('token');
  // The answer is kept with the token it belongs to, so a newer token shows "loading" until its own
  // answer arrives and a late answer for an older token is never shown.
  const [answer, setAnswer] = useState<{ token: string; result: Confirmation } | null>(null);
  // A confirmation token is single-use: a re-render or a remount of the effect must not send it again.
  const sentToken = useRef<string | null>(null);

  useEffect(() => {
    if (!token || sentToken.current === token) return;
    sentToken.current = token;
    confirmEmail(token).then(
      () => setAnswer({ token, result: { state: 'success' } }),
      (failure: unknown) =>
        setAnswer({
          token,
          result: { state: 'error', text: errorText(failure, 'Bestätigung fehlgeschlagen') },
        }),
    );
  }, [token]);

  let shown: Confirmation;
  if (!token) shown = { state: 'error', text: 'Kein gültiger Link.' };
  else if (answer?.token === token) shown = answer.result;
  else shown = { state: 'loading' };

  return (
    <AuthFrame subtitle="E-Mail-Bestätigung" error={shown.state === 'error' ? shown.text : ''}>
      {shown.state === 'loading' ? <p className="auth-notice">Bestätige...</p> : null}
      {shown.state === 'success' ? (
        <p className="auth-notice">
          Deine E-Mail-Adresse wurde erfolgreich geändert. Du kannst dich ab sofort mit der neuen Adresse einloggen.
        </p>
      ) : null}
      <p className="auth-links">
        <Link to="/login">Zum Login</Link>
      </p>
    </AuthFrame>
  );
}
