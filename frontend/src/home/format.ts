// The texts the home screen builds from numbers.

import type { DownloadProgressPayload, LauncherPack } from "../types";

const MIB = 1048576;

/** Play time as "7m" under an hour, else "1h 05m". */
export function formatPlayTime(ms: number): string {
  const minutes = Math.max(0, Math.floor(ms / 60000));
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return hours === 0 ? `${rest}m` : `${hours}h ${String(rest).padStart(2, "0")}m`;
}

/** Bytes in mebibytes with exactly one decimal, halves rounded up. */
export function formatMiB(bytes: number): string {
  return (Math.round((bytes * 10) / MIB) / 10).toFixed(1);
}

/** The size chip: the pack's size in MB, or the placeholder's finished text. */
export function sizeChipText(pack: LauncherPack | null, placeholder: string): string {
  return pack ? `${formatMiB(pack.totalSizeBytes)} MB` : placeholder;
}

/** The download label; none for small downloads (1 MiB or less) and no payload. */
export function progressLabel(progress: DownloadProgressPayload | null): string | null {
  if (!progress || progress.total_bytes <= MIB) return null;
  return `${formatMiB(progress.downloaded_bytes)} / ${formatMiB(progress.total_bytes)} MB`;
}

export function playLabel(isGameRunning: boolean, isBusy: boolean): string {
  if (isGameRunning) return "Running";
  return isBusy ? "Preparing..." : "Play";
}
