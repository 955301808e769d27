// Small records for tests.

import { vi } from "vitest";
import type { PackHomeProps } from "../home/PackHome";
import type { LauncherNewsItem, LauncherPack, LauncherProfile } from "../types";

export function profile(overrides: Partial<LauncherProfile> = {}): LauncherProfile {
  return {
    id: "u1",
    username: "Steve",
    email: "steve@example.org",
    role: "USER",
    avatarUrl: null,
    skinUrl: "https://www.example.org/skins/steve.png",
    skinModel: "STEVE",
    privilege: "Игрок",
    privilegeLevel: 0,
    ...overrides,
  };
}

export function pack(id: string, overrides: Partial<LauncherPack> = {}): LauncherPack {
  return {
    id,
    name: `Pack ${id}`,
    version: "1.0.0",
    minecraftVersion: "1.21.1",
    loader: "fabric",
    loaderVersion: "0.16.5",
    modCount: 120,
    totalSizeBytes: 5153960755,
    description: `About ${id}`,
    iconUrl: null,
    archiveUrl: `https://files.example.org/${id}.zip`,
    archiveSha1: null,
    archiveType: "zip",
    forgeInstallerUrl: null,
    forgeInstallerSha1: null,
    forgeVersionId: null,
    assetIndexId: null,
    ...overrides,
  };
}

export function newsItem(packId: string | null, overrides: Partial<LauncherNewsItem> = {}): LauncherNewsItem {
  return {
    id: `n-${packId}`,
    slug: `news-${packId}`,
    url: `/news/${packId}`,
    title: `News of ${packId}`,
    description: `What is new in ${packId}`,
    date: "2026-12-01",
    category: "Release",
    packId,
    ...overrides,
  };
}

/** The props of a home screen showing pack `p1` at rest, with spy callbacks. */
export function homeProps(overrides: Partial<PackHomeProps> = {}): PackHomeProps {
  return {
    pack: pack("p1"),
    latestNews: newsItem("p1"),
    status: "Ready",
    progressLabel: null,
    isBusy: false,
    isCheckingUpdates: false,
    isGameRunning: false,
    totalPlayMs: 0,
    sessionPlayMs: 0,
    onPlay: vi.fn(),
    onCheckUpdates: vi.fn(),
    onOpenNews: vi.fn(),
    ...overrides,
  };
}
