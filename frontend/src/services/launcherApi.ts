// The launcher's other commands and the three events the front end follows.
// The wrappers pass values through unchanged: no trimming, retries or limits.

import { invoke, listen, type Unlisten } from "../shell";
import type { DownloadProgressPayload, LaunchOptions, LauncherNewsItem, LauncherPack, UpdateCheckResult } from "../types";

export const setupJava = (): Promise<string> => invoke<string>("setup_java");

export const getModpacks = (): Promise<LauncherPack[]> => invoke<LauncherPack[]>("get_modpacks");

export const getLauncherNews = (packId: string): Promise<LauncherNewsItem[]> =>
  invoke<LauncherNewsItem[]>("get_launcher_news", { packId });

export const checkUpdates = (installRoot: string): Promise<UpdateCheckResult> =>
  invoke<UpdateCheckResult>("check_updates", { installRoot });

export const downloadLauncherUpdate = (url: string, sha1: string | null): Promise<string> =>
  invoke<string>("download_launcher_update", { url, sha1 });

export const openFolder = (path: string): Promise<null> => invoke<null>("open_folder", { path });

export const getDefaultInstancesDir = (): Promise<string> => invoke<string>("get_default_instances_dir");

export const downloadModpack = (instanceId: string, installRoot: string, javaPath: string): Promise<string> =>
  invoke<string>("download_modpack", { instanceId, installRoot, javaPath });

export const launchGame = (options: LaunchOptions): Promise<null> => invoke<null>("launch_game", { ...options });

export const onJavaProgress = async (handler: (status: string) => void): Promise<Unlisten> =>
  listen<{ status: string }>("java-progress", (payload) => handler(payload.status));

export const onDownloadProgress = async (handler: (payload: DownloadProgressPayload) => void): Promise<Unlisten> =>
  listen<DownloadProgressPayload>("download-progress", handler);

export const onExit = async (handler: (exitText: string) => void): Promise<Unlisten> =>
  listen<string>("minecraft-exit", handler);
