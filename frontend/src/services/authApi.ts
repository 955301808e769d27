// The account commands.

import { invoke } from "../shell";
import type { LauncherSession } from "../types";

export interface Credentials {
  identity: string;
  password: string;
}

export function login(credentials: Credentials): Promise<LauncherSession> {
  return invoke<LauncherSession>("launcher_login", { ...credentials });
}

export function logout(token: string): Promise<unknown> {
  return invoke<unknown>("launcher_logout", { token });
}

export function refreshSession(token: string): Promise<LauncherSession> {
  return invoke<LauncherSession>("launcher_refresh_session", { token });
}

/** How a refresh's failure begins when the site did not refuse the session:
 * no site answered, or one answered with a status other than success, 401 and
 * 403 ("Could not refresh profile: "), the reply's body could not be read,
 * the reply was empty, or it could not be read as the site's own (a
 * maintenance or proxy page). */
const SESSION_NOT_REFUSED = [
  "Could not refresh profile: ",
  "Could not read profile response: ",
  "VeskoNetwork returned an empty auth response",
  "VeskoNetwork returned an unreadable auth response",
];

/** Whether a refresh's failure says the site refused the session (its reply's
 * own text or "Session expired."), so that the stored session is worth no
 * further try. */
export function sessionRefused(failure: unknown): boolean {
  const text = String(failure);
  return !SESSION_NOT_REFUSED.some((start) => text.startsWith(start));
}
