// The front end's three store files and their keys.

export const SESSION_STORE_FILE = ".auth.dat";
export const SETTINGS_STORE_FILE = ".launcher-settings.dat";
export const PLAYTIME_STORE_FILE = ".playtime.dat";

export const SESSION_KEY = "session";
export const SETTINGS_KEY = "settings";

/** The play-time key of one account: "playtime." followed by its id. */
export function playtimeKey(accountId: string): string {
  return `playtime.${accountId}`;
}
