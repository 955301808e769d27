// The signed-in session in ".auth.dat": {user, token}, the token protected for
// the current user. A protected token carries PROTECTED_TOKEN_MARK in front of
// the shell's protected text; a token without it is a plain one from an older
// store and is used as it is (and protected at the next save).

import { protect, storeClear, storeGet, storeLoad, storeSave, storeSet, unprotect } from "../shell";
import type { LauncherProfile } from "../types";
import { SESSION_KEY, SESSION_STORE_FILE } from "./storeFiles";

export const PROTECTED_TOKEN_MARK = "protected:";

export interface StoredSession {
  user: LauncherProfile;
  token: string;
}

export async function saveSession(user: LauncherProfile, token: string): Promise<void> {
  await storeLoad(SESSION_STORE_FILE);
  const sealed = PROTECTED_TOKEN_MARK + (await protect(token));
  await storeSet(SESSION_STORE_FILE, SESSION_KEY, { user, token: sealed });
  await storeSave(SESSION_STORE_FILE);
}

/** The stored session with a usable token, or null; never fails. */
export async function loadSession(): Promise<StoredSession | null> {
  try {
    await storeLoad(SESSION_STORE_FILE);
    const record = await storeGet<{ user?: LauncherProfile; token?: unknown }>(SESSION_STORE_FILE, SESSION_KEY);
    if (!record || typeof record !== "object" || !record.user) return null;
    if (typeof record.token !== "string" || record.token === "") return null;
    const token = record.token.startsWith(PROTECTED_TOKEN_MARK)
      ? await unprotect(record.token.slice(PROTECTED_TOKEN_MARK.length))
      : record.token;
    return { user: record.user, token };
  } catch (failure) {
    console.error("Failed to load session:", failure);
    return null;
  }
}

/** Removes every key of ".auth.dat", not only the session. */
export async function clearSession(): Promise<void> {
  await storeLoad(SESSION_STORE_FILE);
  await storeClear(SESSION_STORE_FILE);
  await storeSave(SESSION_STORE_FILE);
}
