// Build-time settings of the front end.

import { version } from "../package.json";

const DEFAULT_SITE_BASE_URL = "https://www.veskonetwork.com";

/** The network's web site on its "www" host, without a trailing slash. */
export const SITE_BASE_URL: string = (import.meta.env.VITE_SITE_BASE_URL || DEFAULT_SITE_BASE_URL).replace(/\/+$/, "");

/** The launcher's own version, from package.json (the native build checks that it states the
 * project's version). */
export const LAUNCHER_VERSION: string = version;
