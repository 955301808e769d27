// The sign-in card shown while no account is signed in.

import { useState, type FormEvent, type MouseEvent } from "react";
import { SITE_BASE_URL } from "../config";
import { login } from "../services/authApi";
import { failureMessage } from "../services/failure";
import { openUrl } from "../shell";
import type { LauncherSession } from "../types";

export function LoginForm({ onAuthSuccess }: { onAuthSuccess: (session: LauncherSession) => void }) {
  const [identity, setIdentity] = useState("");
  const [password, setPassword] = useState("");
  const [errorText, setErrorText] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const registerUrl = `${SITE_BASE_URL}/register`;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setErrorText(null);
    setSubmitting(true);
    try {
      const session = await login({ identity, password });
      void onAuthSuccess(session);
    } catch (failure) {
      setErrorText(failureMessage(failure));
    } finally {
      setSubmitting(false);
    }
  };

  const register = async (event: MouseEvent) => {
    event.preventDefault();
    setErrorText(null);
    try {
      await openUrl(registerUrl);
    } catch (failure) {
      setErrorText(failureMessage(failure));
    }
  };

  return (
    <div className="auth-container">
      <h2>Вход VeskoNetwork</h2>
      <p className="auth-hint">Используй ник или почту и пароль от аккаунта на сайте.</p>
      <form className="auth-form" onSubmit={submit}>
        <input
          type="text"
          placeholder="Ник или почта"
          value={identity}
          onChange={(e) => setIdentity(e.target.value)}
          required
          disabled={submitting}
        />
        <input
          type="password"
          placeholder="Password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          required
          disabled={submitting}
        />
        {errorText !== null && <p className="msg error">{errorText}</p>}
        <button type="submit" className="btn btn-primary" disabled={submitting}>
          {submitting ? "Проверяем..." : "Войти в лаунчер"}
        </button>
        <a className="btn btn-link" href={registerUrl} onClick={register}>
          Нет аккаунта? Зарегистрироваться на сайте
        </a>
      </form>
    </div>
  );
}
