// Records exchanged with the native side, as the commands return them.

export interface LauncherProfile {
  id: string;
  username: string;
  email: string;
  role: string;
  avatarUrl: string | null;
  skinUrl: string | null;
  skinModel: string;
  privilege: string;
  privilegeLevel: number;
}

export interface LauncherSession {
  user: LauncherProfile;
  token: string;
}

export interface LauncherPack {
  id: string;
  name: string;
  version: string;
  minecraftVersion: string;
  loader: string;
  loaderVersion: string;
  modCount: number;
  totalSizeBytes: number;
  description: string;
  iconUrl: string | null;
  archiveUrl: string;
  archiveSha1: string | null;
  archiveType: string | null;
  forgeInstallerUrl: string | null;
  forgeInstallerSha1: string | null;
  forgeVersionId: string | null;
  assetIndexId: string | null;
}

export interface LauncherNewsItem {
  id: string;
  slug: string;
  url: string;
  title: string;
  description: string;
  date: string;
  category: string;
  packId: string | null;
}

export interface UpdateCheckResult {
  packs: LauncherPack[];
  updatedPackIds: string[];
  newPackIds: string[];
  launcherUpdateAvailable: boolean;
  latestLauncherVersion: string | null;
  launcherDownloadUrl: string | null;
  launcherDownloadSha1: string | null;
}

export interface DownloadProgressPayload {
  downloaded_bytes: number;
  total_bytes: number;
}

export interface LaunchOptions {
  username: string;
  token: string;
  instanceDir: string;
  javaPath: string;
  memoryMb: number;
  skinUrl: string | null;
  skinModel: string | null;
}

/** The launcher settings as kept in ".launcher-settings.dat". */
export interface LauncherSettings {
  memoryMb: number;
  installPath: string;
}
