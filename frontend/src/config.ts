// Build-time settings of the front end.

const DEFAULT_SITE_BASE_URL = "https://www.veskonetwork.com";

/** The network's web site on its "www" host, without a trailing slash. */
export const SITE_BASE_URL: string = (import.meta.env.VITE_SITE_BASE_URL || DEFAULT_SITE_BASE_URL).replace(/\/+$/, "");

/** The launcher's own version; the native side states the same value. */
export const LAUNCHER_VERSION = "0.1.18";
