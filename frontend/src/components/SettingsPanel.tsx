// The modal launcher settings panel. It keeps no state of its own: it edits
// the settings in use through `onChange` and leaves saving to its owner. While
// it is shown it holds the keyboard's focus (its owner makes what lies behind
// it inert), Escape closes it, and the focus goes back where it came from.

import { useEffect, useRef, useState } from "react";
import type { LauncherSettings } from "../types";
import { LAUNCHER_VERSION } from "../config";

export const MEMORY_SLIDER = { min: 1024, max: 16384, step: 512 } as const;
export const MEMORY_FIELD = { min: 1024, max: 32768, step: 512 } as const;

export interface SettingsPanelProps {
  settings: LauncherSettings;
  onChange: (settings: LauncherSettings) => void;
  onClose: () => void;
  onSave: () => void;
  onOpenFolder: () => void;
}

export function SettingsPanel({ settings, onChange, onClose, onSave, onOpenFolder }: SettingsPanelProps) {
  const setMemory = (value: string) => onChange({ ...settings, memoryMb: Number(value) });
  const panel = useRef<HTMLElement>(null);
  // The control that opened the panel, read before the panel takes the focus.
  const [opener] = useState(() => document.activeElement as HTMLElement | null);

  useEffect(() => {
    panel.current!.querySelector<HTMLElement>("button, input")!.focus();
    return () => opener?.focus();
  }, [opener]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onClose]);

  return (
    <div
      className="settings-backdrop"
      onMouseDown={(event) => {
        // Without its default the press would move the focus off the control that closing hands it back to.
        event.preventDefault();
        onClose();
      }}
    >
      <section ref={panel} className="settings-panel" aria-label="Launcher settings" onMouseDown={(e) => e.stopPropagation()}>
        <div className="settings-panel__header">
          <div>
            <p className="settings-panel__eyebrow">Launcher</p>
            <h2>Settings</h2>
          </div>
          <button type="button" className="settings-panel__ghost" onClick={onClose}>
            Close
          </button>
        </div>
        <label className="settings-field">
          <span>Memory allocation</span>
          <strong>{(settings.memoryMb / 1024).toFixed(1)} GB</strong>
          <input type="range" {...MEMORY_SLIDER} value={settings.memoryMb} onChange={(e) => setMemory(e.target.value)} />
          <input type="number" {...MEMORY_FIELD} value={settings.memoryMb} onChange={(e) => setMemory(e.target.value)} />
        </label>
        <label className="settings-field">
          <span>Modpack install folder</span>
          <input
            type="text"
            value={settings.installPath}
            placeholder="/home/player/Games/VeskoNetwork/instances"
            onChange={(e) => onChange({ ...settings, installPath: e.target.value })}
          />
        </label>
        <div className="settings-version" aria-label="Current launcher version">
          <span>Launcher version</span>
          <strong>v{LAUNCHER_VERSION}</strong>
        </div>
        <div className="settings-actions">
          <button type="button" className="settings-panel__ghost" onClick={onOpenFolder}>
            Open folder
          </button>
          <button type="button" className="settings-panel__primary" onClick={onSave}>
            Save settings
          </button>
        </div>
      </section>
    </div>
  );
}
