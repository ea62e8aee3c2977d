import type { ReactNode } from 'react';
import './auth.css';

interface AuthFrameProps {
  subtitle: string;
  /** Shown in the error line; no line at all while empty. */
  error?: string;
  children: ReactNode;
}

/** The centred box shared by every screen that shows before a session exists. */
export function AuthFrame({ subtitle, error, children }: AuthFrameProps) {
  return (
    <main className="auth-page">
      <section className="auth-box">
        <h1 className="auth-title">Kestrun</h1>
        <h2 className="auth-subtitle">{subtitle}</h2>
        {error ? (
          <p className="auth-error" role="alert">
            {error}
          </p>
        ) : null}
        {children}
      </section>
    </main>
  );
}

export function SubmitButton({ busy, label }: { busy: boolean; label: string }) {
  return (
    <button type="submit" className="button-primary" disabled={busy}>
      {busy ? '...' : label}
    </button>
  );
}

interface FormInputProps {
  type: 'text' | 'email' | 'password';
  placeholder: string;
  autoComplete: string;
  value: string;
  onChange: (value: string) => void;
}

/** A mandatory input; its placeholder also names it for assistive technology. */
export function FormInput({ placeholder, onChange, ...rest }: FormInputProps) {
  return (
    <input
      {...rest}
      placeholder={placeholder}
      aria-label={placeholder}
      required
      onChange={(event) => onChange(event.target.value)}
    />
  );
}
