// The minimise and close buttons in the window's top right corner.

import { Minus, X } from "lucide-react";
import type { CSSProperties } from "react";
import { closeWindow, minimizeWindow } from "../shell";

const BUTTONS = [
  {
    id: "minimize",
    label: "Minimize",
    Icon: Minus,
    colors: ["rgba(250,204,21,.15)", "#facc15", "rgba(250,204,21,.08)", "rgba(250,204,21,.25)"],
    action: minimizeWindow,
  },
  {
    id: "close",
    label: "Close",
    Icon: X,
    colors: ["rgba(239,68,68,.15)", "#ef4444", "rgba(239,68,68,.08)", "rgba(239,68,68,.25)"],
    action: closeWindow,
  },
] as const;

export function WindowControls() {
  return (
    <div className="screen-buttons">
      {BUTTONS.map(({ id, label, Icon, colors, action }) => {
        const style = {
          "--btn-hover-bg": colors[0],
          "--btn-hover-color": colors[1],
          "--btn-hover-glow": colors[2],
          "--btn-active-bg": colors[3],
        } as CSSProperties;
        return (
          <button
            key={id}
            type="button"
            className={`screen-btn screen-btn--${id}`}
            aria-label={label}
            style={style}
            onClick={() => void action().catch(() => {})}
          >
            <Icon size={14} strokeWidth={1.8} />
          </button>
        );
      })}
    </div>
  );
}
