// The root of the front end. It owns every piece of application state, runs
// the start sequence, the Play and update flows, sign-in and sign-out, and the
// handling of the shell's events, and hands data and callbacks to the screens.

import { useCallback, useEffect, useRef, useState } from "react";
import { DragRegions } from "../chrome/DragRegions";
import { afterFirstFrame } from "../chrome/firstFrame";
import { PackRail } from "../chrome/PackRail";
import { ProfilePill } from "../chrome/ProfilePill";
import { SplashBrand } from "../chrome/SplashBrand";
import { WindowControls } from "../chrome/WindowControls";
import { LoginForm } from "../components/LoginForm";
import { SettingsPanel } from "../components/SettingsPanel";
import { SITE_BASE_URL } from "../config";
import { progressLabel } from "../home/format";
import { PackHome } from "../home/PackHome";
import { logout, refreshSession, sessionRefused } from "../services/authApi";
import { failureMessage, failureText } from "../services/failure";
import * as launcherApi from "../services/launcherApi";
import { clearSession, loadSession, saveSession } from "../services/sessionStore";
import { playtimeKey, PLAYTIME_STORE_FILE, SETTINGS_KEY, SETTINGS_STORE_FILE } from "../services/storeFiles";
import { focusWindow, hideWindow, openUrl, showWindow, storeGet, storeLoad, storeSave, storeSet } from "../shell";
import type { DownloadProgressPayload, LauncherNewsItem, LauncherPack, LauncherProfile, LauncherSession, LauncherSettings } from "../types";
import { newsPath } from "./sitePages";
import { useStateRef } from "./useStateRef";

export const SPLASH_HOLD_MS = 2200;
export const HOME_ENTER_DELAY_MS = 180;
export const SPLASH_REMOVE_DELAY_MS = 500;
export { SETTINGS_STORE_FILE, PLAYTIME_STORE_FILE, SITE_BASE_URL };

export const DEFAULT_MEMORY_MB = 4096;
export const MIN_MEMORY_MB = 1024;
export const MAX_MEMORY_MB = 32768;
const PLAY_TICK_MS = 1000;
const DEFAULT_ICON = "/icon.png";

const ignore = () => {};

/** The settings as "Save settings" stores them: whole MiB within bounds, folder trimmed. */
export function normalizeSettings(settings: LauncherSettings): LauncherSettings {
  const rounded = Math.round(settings.memoryMb);
  const memoryMb = Number.isFinite(rounded) ? Math.min(MAX_MEMORY_MB, Math.max(MIN_MEMORY_MB, rounded)) : MIN_MEMORY_MB;
  return { memoryMb, installPath: String(settings.installPath).trim() };
}

/** The settings in use at start: the stored ones, with defaults for what is missing. */
async function readStartSettings(defaultFolder: string): Promise<LauncherSettings> {
  let stored: Partial<LauncherSettings> | undefined;
  try {
    await storeLoad(SETTINGS_STORE_FILE);
    const value = await storeGet<Partial<LauncherSettings>>(SETTINGS_STORE_FILE, SETTINGS_KEY);
    stored = value && typeof value === "object" ? value : undefined;
  } catch {
    // An unreadable settings file leaves the defaults in use.
  }
  const memoryMb = stored?.memoryMb ?? DEFAULT_MEMORY_MB;
  // A missing, null or empty folder means the default one.
  const storedPath = stored?.installPath ?? "";
  return { memoryMb, installPath: storedPath === "" ? defaultFolder : storedPath };
}

export function LauncherApp() {
  const [user, setUser, userRef] = useStateRef<LauncherProfile | null>(null);
  const [, setToken, tokenRef] = useStateRef<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [selectedPackId, setSelectedPackId, selectedPackIdRef] = useStateRef("");
  const [packs, setPacks, packsRef] = useStateRef<LauncherPack[]>([]);
  const [news, setNews] = useState<LauncherNewsItem[]>([]);
  const [status, setStatus] = useState("Ready");
  const [progress, setProgress] = useState<DownloadProgressPayload | null>(null);
  const [, setCachedJavaPath, cachedJavaPathRef] = useStateRef<string | null>(null);
  const [busy, setBusy, busyRef] = useStateRef(false);
  const [checkingUpdates, setCheckingUpdates, checkingUpdatesRef] = useStateRef(false);
  const [gameRunning, setGameRunning, gameRunningRef] = useStateRef(false);
  const [totalPlayMs, setTotalPlayMs, totalPlayMsRef] = useStateRef(0);
  const [sessionPlayMs, setSessionPlayMs] = useState(0);
  const [settings, setSettings, settingsRef] = useStateRef<LauncherSettings>({ memoryMb: DEFAULT_MEMORY_MB, installPath: "" });
  const [settingsOpen, setSettingsOpen] = useState(false);
  const gameStartedAt = useRef<number | null>(null);
  const [splashVisible, setSplashVisible] = useState(true);
  const [splashExiting, setSplashExiting] = useState(false);
  const [homeVisible, setHomeVisible] = useState(false);
  const [splashShown, setSplashShown] = useState(false);
  const alive = useRef(true);
  // Counts sign-outs: a Play flow that sees it change stops before the launch.
  const signOuts = useRef(0);

  const currentPackOf = (list: LauncherPack[], id: string) => list.find((p) => p.id === id) ?? list[0] ?? null;
  const currentPack = currentPackOf(packs, selectedPackId);
  const currentPackId = currentPack ? currentPack.id : null;

  // Start sequence.
  useEffect(() => {
    alive.current = true;
    void (async () => {
      const stored = await loadSession();
      if (stored) {
        try {
          const session = await refreshSession(stored.token);
          setUser(session.user);
          setToken(session.token);
          await saveSession(session.user, session.token);
        } catch (failure) {
          // Unless the site refused it, the stored session may still be good:
          // this run starts signed out and the next start tries again.
          if (sessionRefused(failure)) await clearSession().catch(ignore);
        }
      }
      launcherApi.getModpacks().then(
        (list) => {
          if (!alive.current) return;
          setPacks(list);
          if (list.length > 0) setSelectedPackId(list[0].id);
        },
        (failure) => alive.current && setStatus(failureText(failure)),
      );
      const defaultFolder = await launcherApi.getDefaultInstancesDir().catch(() => "");
      const startSettings = await readStartSettings(defaultFolder);
      if (!alive.current) return;
      setSettings(startSettings);
      setLoading(false);
    })();
    return () => {
      alive.current = false;
    };
  }, [setUser, setToken, setPacks, setSelectedPackId, setSettings]);

  // The splash's first frame on screen: its sequence never starts before it.
  useEffect(() => afterFirstFrame(() => setSplashShown(true)), []);

  // Splash sequence, once loading has ended and the splash has been drawn.
  useEffect(() => {
    if (loading || !splashShown) return;
    const timers: ReturnType<typeof setTimeout>[] = [];
    timers.push(
      setTimeout(() => {
        setSplashExiting(true);
        timers.push(
          setTimeout(() => {
            setHomeVisible(true);
            timers.push(setTimeout(() => setSplashVisible(false), SPLASH_REMOVE_DELAY_MS));
          }, HOME_ENTER_DELAY_MS),
        );
      }, SPLASH_HOLD_MS),
    );
    return () => timers.forEach(clearTimeout);
  }, [loading, splashShown]);

  // The news of the current pack; a reply for an earlier pack is dropped.
  useEffect(() => {
    if (currentPackId === null) {
      setNews([]);
      return;
    }
    let current = true;
    launcherApi.getLauncherNews(currentPackId).then(
      (items) => current && setNews(items),
      () => current && setNews([]),
    );
    return () => {
      current = false;
    };
  }, [currentPackId]);

  // The stored play-time total of whichever account is signed in.
  useEffect(() => {
    if (!user) {
      setTotalPlayMs(0);
      setSessionPlayMs(0);
      return;
    }
    let current = true;
    const key = playtimeKey(user.id);
    (async () => {
      await storeLoad(PLAYTIME_STORE_FILE);
      return storeGet(PLAYTIME_STORE_FILE, key);
    })().then(
      (value) => current && setTotalPlayMs(typeof value === "number" && Number.isFinite(value) ? value : 0),
      () => current && setTotalPlayMs(0),
    );
    return () => {
      current = false;
    };
  }, [user, setTotalPlayMs]);

  // The running session's length, once a second while the game runs.
  useEffect(() => {
    if (!gameRunning) return;
    const timer = setInterval(() => {
      if (gameStartedAt.current !== null) setSessionPlayMs(Date.now() - gameStartedAt.current);
    }, PLAY_TICK_MS);
    return () => clearInterval(timer);
  }, [gameRunning]);

  // The shell's events. One subscription each for the whole life of the app:
  // the handlers read the latest state through refs, so nothing needs to be
  // renewed when the account changes and no event can fall between two
  // subscriptions.
  useEffect(() => {
    const handleExit = (exitText: string) => {
      void showWindow()
        .catch(ignore)
        .then(() => focusWindow().catch(ignore));
      const startedAt = gameStartedAt.current;
      const elapsed = startedAt !== null ? Date.now() - startedAt : 0;
      setStatus(exitText || "Minecraft closed");
      const total = totalPlayMsRef.current + elapsed;
      setTotalPlayMs(total);
      const account = userRef.current;
      if (account) {
        const key = playtimeKey(account.id);
        void (async () => {
          await storeLoad(PLAYTIME_STORE_FILE);
          await storeSet(PLAYTIME_STORE_FILE, key, total);
          await storeSave(PLAYTIME_STORE_FILE);
        })().catch(ignore);
      }
      setSessionPlayMs(0);
      gameStartedAt.current = null;
      setGameRunning(false);
      setBusy(false);
    };
    const subscriptions = [
      launcherApi.onJavaProgress((text) => setStatus(text)),
      launcherApi.onDownloadProgress((payload) => setProgress(payload)),
      launcherApi.onExit(handleExit),
    ];
    return () => {
      for (const subscription of subscriptions) void subscription.then((unlisten) => unlisten());
    };
  }, [setBusy, setGameRunning, setTotalPlayMs, totalPlayMsRef, userRef]);

  const openSitePath = useCallback((path: string) => {
    openUrl(SITE_BASE_URL + path).catch((failure) => setStatus(failureText(failure)));
  }, []);

  const playSelectedPack = useCallback(async () => {
    const pack = currentPackOf(packsRef.current, selectedPackIdRef.current);
    const token = tokenRef.current;
    const { installPath, memoryMb } = settingsRef.current;
    const cachedJava = cachedJavaPathRef.current;
    if (!userRef.current || !token || !pack || busyRef.current) return;
    setBusy(true);
    setProgress(null);
    // A sign-out while the flow waits ends it: no launch with a token just
    // signed out, and no hidden window over the sign-in card.
    const signOutsAtPress = signOuts.current;
    const signedOut = () => signOuts.current !== signOutsAtPress;
    const stop = () => {
      setBusy(false);
      setProgress(null);
    };
    try {
      const session = await refreshSession(token);
      if (signedOut()) return stop();
      setUser(session.user);
      // Keep the refreshed token: the native side already signs with it.
      setToken(session.token);
      await saveSession(session.user, session.token);
      if (signedOut()) return stop();
      setStatus("Checking Java...");
      const javaPath = cachedJava ?? (await launcherApi.setupJava());
      setCachedJavaPath(javaPath);
      if (signedOut()) return stop();
      setStatus(`Preparing ${pack.name}...`);
      const instanceDir = await launcherApi.downloadModpack(pack.id, installPath, javaPath);
      setProgress(null);
      if (signedOut()) return stop();
      setStatus("Starting Minecraft...");
      await launcherApi.launchGame({
        username: session.user.username,
        token: session.token,
        instanceDir,
        javaPath,
        memoryMb,
        skinUrl: session.user.skinUrl,
        skinModel: session.user.skinModel,
      });
      // Signed out while the game was starting: it runs without an account,
      // as after a sign-out during the game (busy until its exit).
      if (signedOut()) return;
      gameStartedAt.current = Date.now();
      setSessionPlayMs(0);
      setGameRunning(true);
      setStatus("Minecraft is running");
      void hideWindow().catch(ignore);
    } catch (failure) {
      if (!signedOut()) setStatus(failureMessage(failure));
      stop();
    }
  }, [packsRef, selectedPackIdRef, tokenRef, settingsRef, cachedJavaPathRef, userRef, busyRef, setBusy, setUser, setToken, setCachedJavaPath, setGameRunning]);

  const checkForUpdates = useCallback(async () => {
    if (checkingUpdatesRef.current || busyRef.current || gameRunningRef.current) return;
    const selected = selectedPackIdRef.current;
    const { installPath } = settingsRef.current;
    const cachedJava = cachedJavaPathRef.current;
    setCheckingUpdates(true);
    setBusy(true);
    setProgress(null);
    setStatus("Checking updates");
    try {
      const update = await launcherApi.checkUpdates(installPath);
      const nextId = update.packs.some((p) => p.id === selected) ? selected : (update.packs[0]?.id ?? "");
      const target = update.packs.find((p) => p.id === nextId) ?? null;
      setPacks(update.packs);
      setSelectedPackId(nextId);
      if (update.launcherUpdateAvailable) {
        const version = update.latestLauncherVersion ?? "new";
        if (update.launcherDownloadUrl) {
          setStatus(`Launcher v${version} downloading`);
          await launcherApi.downloadLauncherUpdate(update.launcherDownloadUrl, update.launcherDownloadSha1 ?? null);
          setProgress(null);
          setStatus("Launcher update installing");
        } else {
          setStatus(`Launcher v${version} available`);
        }
      } else if (target && (update.updatedPackIds.includes(target.id) || update.newPackIds.includes(target.id))) {
        setStatus(`Updating ${target.name}...`);
        const javaPath = cachedJava ?? (await launcherApi.setupJava());
        setCachedJavaPath(javaPath);
        await launcherApi.downloadModpack(target.id, installPath, javaPath);
        setProgress(null);
        setStatus(`${target.name} updated to the latest version`);
      } else {
        setStatus("Latest version installed");
      }
    } catch (failure) {
      setStatus(failureMessage(failure));
    } finally {
      setCheckingUpdates(false);
      setBusy(false);
    }
  }, [checkingUpdatesRef, busyRef, gameRunningRef, selectedPackIdRef, settingsRef, cachedJavaPathRef, setCheckingUpdates, setBusy, setPacks, setSelectedPackId, setCachedJavaPath]);

  const handleAuthSuccess = useCallback(
    (session: LauncherSession) => {
      setUser(session.user);
      setToken(session.token);
      saveSession(session.user, session.token).catch(ignore);
    },
    [setUser, setToken],
  );

  // While it runs, "Log out" shows it and takes no press (ProfilePill).
  const logOut = useCallback(async () => {
    signOuts.current += 1;
    const token = tokenRef.current;
    if (token) await logout(token).catch(ignore);
    setUser(null);
    setToken(null);
    setGameRunning(false);
    gameStartedAt.current = null;
    await clearSession().catch(ignore);
  }, [tokenRef, setUser, setToken, setGameRunning]);

  const saveSettings = useCallback(async () => {
    const next = normalizeSettings(settingsRef.current);
    setSettings(next);
    try {
      await storeLoad(SETTINGS_STORE_FILE);
      await storeSet(SETTINGS_STORE_FILE, SETTINGS_KEY, next);
      await storeSave(SETTINGS_STORE_FILE);
    } catch {
      return;
    }
    setSettingsOpen(false);
    setStatus("Launcher settings saved");
  }, [settingsRef, setSettings]);

  const openInstallFolder = useCallback(() => {
    const path = settingsRef.current.installPath;
    if (path.trim() === "") return;
    launcherApi.openFolder(path).catch((failure) => setStatus(failureText(failure)));
  }, [settingsRef]);

  return (
    <div className="app-container">
      <div className="app-mica" aria-hidden="true">
        <div className="app-mica__blob app-mica__blob--violet" />
        <div className="app-mica__blob app-mica__blob--rose" />
        <div className="app-mica__blob app-mica__blob--mint" />
      </div>
      <DragRegions />
      <WindowControls />
      {splashVisible && (
        <div className={splashExiting ? "splash-layer splash-exit" : "splash-layer"}>
          <SplashBrand />
        </div>
      )}
      {homeVisible && (
        <div className="home-layer home-enter">
          {/* Behind the open settings panel nothing takes the focus, the pointer or a reader's attention. */}
          <div style={{ height: "100%", background: "transparent" }} inert={settingsOpen}>
            {user ? (
              <>
                <ProfilePill
                  username={user.username}
                  privilege={user.privilege}
                  avatarUrl={user.avatarUrl ?? undefined}
                  onUploadSkin={() => openSitePath("/profile")}
                  onPrivilegeShop={() => openSitePath("/donate")}
                  onLogout={() => void logOut()}
                />
                <PackRail
                  modpacks={packs.map((p) => ({ id: p.id, name: p.name, icon: p.iconUrl ?? DEFAULT_ICON }))}
                  selectedId={currentPackId ?? undefined}
                  onSelect={(id) => setSelectedPackId(id)}
                  onSettingsClick={() => setSettingsOpen(true)}
                  logoSrc={DEFAULT_ICON}
                />
                <PackHome
                  pack={currentPack}
                  latestNews={news[0] ?? null}
                  status={status}
                  progressLabel={progressLabel(progress)}
                  isBusy={busy}
                  isCheckingUpdates={checkingUpdates}
                  isGameRunning={gameRunning}
                  totalPlayMs={totalPlayMs}
                  sessionPlayMs={sessionPlayMs}
                  onPlay={() => void playSelectedPack()}
                  onCheckUpdates={() => void checkForUpdates()}
                  onOpenNews={() => openSitePath(newsPath(news))}
                />
              </>
            ) : (
              <div className="auth-screen">
                <LoginForm onAuthSuccess={handleAuthSuccess} />
              </div>
            )}
          </div>
          {settingsOpen && (
            <SettingsPanel
              settings={settings}
              onChange={setSettings}
              onClose={() => setSettingsOpen(false)}
              onSave={() => void saveSettings()}
              onOpenFolder={openInstallFolder}
            />
          )}
        </div>
      )}
    </div>
  );
}
