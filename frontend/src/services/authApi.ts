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
