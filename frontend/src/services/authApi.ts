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

/** How a refresh's failure begins when neither of the site's addresses
 * answered at all (no connection, a time-out): the site neither refused the
 * session nor sent a reply that could not be read. */
export const SITE_NOT_REACHED = "Could not refresh profile: ";
