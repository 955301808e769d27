// The home screen of a signed-in player: the selected pack, its latest news,
// its facts, the play time and status, and the Update and Play buttons.

import { ChevronRight, Clock, HardDrive, Package, Play, RefreshCw, Shield } from "lucide-react";
import { useEffect, useState, type KeyboardEvent } from "react";
import type { LauncherNewsItem, LauncherPack } from "../types";
import { formatPlayTime, playLabel, sizeChipText } from "./format";
import { homeStyles as s } from "./homeStyles";
import { PLACEHOLDER_NEWS, PLACEHOLDER_PACK } from "./placeholder";
import { fadeReveal, fadeUpReveal, RevealOnMount } from "./RevealOnMount";
import { loadHomeWallpaper } from "./wallpaper";

export interface PackHomeProps {
  pack: LauncherPack | null;
  latestNews: LauncherNewsItem | null;
  status: string;
  progressLabel: string | null;
  isBusy: boolean;
  isCheckingUpdates: boolean;
  isGameRunning: boolean;
  totalPlayMs: number;
  sessionPlayMs: number;
  onPlay: () => void;
  onCheckUpdates: () => void;
  onOpenNews: () => void;
}

export function HomeKeyframes() {
  return (
    <style>{`@keyframes ambient-shift{from{transform:translate(-1.5%,-1%) scale(1)}to{transform:translate(1.5%,1%) scale(1.04)}}`}</style>
  );
}

function useWallpaperLoaded(): boolean {
  const [loaded, setLoaded] = useState(false);
  useEffect(() => {
    let alive = true;
    loadHomeWallpaper().then(
      () => alive && setLoaded(true),
      () => {},
    );
    return () => {
      alive = false;
    };
  }, []);
  return loaded;
}

export function PackHome(props: PackHomeProps) {
  const { pack, latestNews, status, progressLabel, isBusy, isCheckingUpdates, isGameRunning } = props;
  const wallpaperLoaded = useWallpaperLoaded();
  const [newsHover, setNewsHover] = useState(false);
  const [updateHover, setUpdateHover] = useState(false);
  const [playHover, setPlayHover] = useState(false);

  const news = latestNews ?? {
    ...PLACEHOLDER_NEWS,
    description: pack ? pack.description : PLACEHOLDER_NEWS.description,
  };
  let playTime = formatPlayTime(props.totalPlayMs + props.sessionPlayMs);
  if (isGameRunning) playTime += ` \u00b7 ${formatPlayTime(props.sessionPlayMs)}`;

  const openNewsByKey = (event: KeyboardEvent) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      props.onOpenNews();
    }
  };

  return (
    <div style={s.root}>
      <HomeKeyframes />
      <div className="home-wallpaper" style={wallpaperLoaded ? { ...s.bgImage, ...s.bgImageLoaded } : s.bgImage} />
      <div className="ambient-light" style={s.ambientLight} />
      <div style={s.bgOverlay} />
      <div style={s.content}>
        <div style={s.leftColumn}>
          <RevealOnMount animation={fadeUpReveal} delay={0.25}>
            <h1 style={s.modpackName}>{pack ? pack.name : PLACEHOLDER_PACK.name}</h1>
          </RevealOnMount>
          <RevealOnMount animation={fadeUpReveal} delay={0.4}>
            <div
              role="button"
              tabIndex={0}
              className="news-card"
              style={newsHover ? { ...s.newsCard, ...s.newsCardHover } : s.newsCard}
              onMouseEnter={() => setNewsHover(true)}
              onMouseLeave={() => setNewsHover(false)}
              onClick={() => props.onOpenNews()}
              onKeyDown={openNewsByKey}
            >
              <div style={s.newsMeta}>
                <span style={s.newsDot} />
                <span>{news.category}</span>
                <span>{"\u00b7"}</span>
                <span>{news.date}</span>
                <ChevronRight size={12} style={newsHover ? { ...s.newsChevron, ...s.newsChevronHover } : s.newsChevron} />
              </div>
              <div style={s.newsTitle}>{news.title}</div>
              <div style={s.newsExcerpt}>{news.description}</div>
            </div>
          </RevealOnMount>
          <RevealOnMount animation={fadeUpReveal} delay={0.55}>
            <div style={s.infoRow} data-testid="info-row">
              <span style={s.infoChip}>
                <Shield size={13} style={s.infoChipIcon} />v{pack ? pack.version : PLACEHOLDER_PACK.version}
              </span>
              <span style={s.infoChip}>
                <Package size={13} style={s.infoChipIcon} />
                {pack ? pack.modCount : PLACEHOLDER_PACK.modCount} mods
              </span>
              <span style={s.infoChip}>
                <HardDrive size={13} style={s.infoChipIcon} />
                {sizeChipText(pack, PLACEHOLDER_PACK.totalSize)}
              </span>
              <span style={s.infoChip}>
                <span style={s.infoChipLabel}>MC</span>
                {pack ? pack.minecraftVersion : PLACEHOLDER_PACK.minecraftVersion}
              </span>
              {pack && <span style={s.infoChip}>{`${pack.loader} ${pack.loaderVersion}`}</span>}
            </div>
          </RevealOnMount>
        </div>
        <RevealOnMount animation={fadeReveal} delay={0.7}>
          <div style={s.actionsBlock}>
            <div style={s.actions}>
              <div style={s.statusCluster} aria-live="polite">
                <Clock size={16} style={{ color: "var(--color-text-muted)", flexShrink: 0 }} />
                <span style={{ ...s.pillBtnText, flexShrink: 0 }} data-testid="play-time">
                  {playTime}
                </span>
                <span style={s.serverPulse} />
                <span style={s.serverText} title={status} data-testid="status">
                  {status}
                </span>
              </div>
              <button
                type="button"
                style={updateHover ? { ...s.pillBtn, ...s.pillBtnHover } : s.pillBtn}
                disabled={isCheckingUpdates}
                onMouseEnter={() => setUpdateHover(true)}
                onMouseLeave={() => setUpdateHover(false)}
                onClick={() => props.onCheckUpdates()}
              >
                <RefreshCw
                  size={16}
                  className={isCheckingUpdates ? "launcher-spin" : undefined}
                  style={updateHover ? { ...s.pillBtnIcon, color: "var(--color-text-secondary)" } : s.pillBtnIcon}
                />
                <span style={updateHover ? { ...s.pillBtnText, color: "var(--color-text)" } : s.pillBtnText}>Update</span>
              </button>
              <button
                type="button"
                style={playHover ? { ...s.playBtn, ...s.playBtnHover } : s.playBtn}
                disabled={isBusy}
                onMouseEnter={() => setPlayHover(true)}
                onMouseLeave={() => setPlayHover(false)}
                onClick={() => !isBusy && props.onPlay()}
              >
                <Play size={18} fill="#000000" style={s.playBtnIcon} />
                <span style={s.playBtnText}>{playLabel(isGameRunning, isBusy)}</span>
              </button>
            </div>
            {progressLabel !== null && (
              <div style={s.progressLabel} title={progressLabel} data-testid="progress-label">
                {progressLabel}
              </div>
            )}
          </div>
        </RevealOnMount>
      </div>
    </div>
  );
}
