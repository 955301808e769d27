// Pages of the network's web site opened in the system browser.

import type { LauncherNewsItem } from "../types";

export const NEWS_PATH = "/news";

/**
 * The site path of the news card: the first item's `url` when it is a path on
 * the site (one leading "/"), else the news page. Anything else would be glued
 * onto the site's address and could name another host.
 */
export function newsPath(news: LauncherNewsItem[]): string {
  const url = news[0]?.url;
  if (typeof url === "string" && url.startsWith("/") && !url.startsWith("//")) return url;
  return NEWS_PATH;
}
