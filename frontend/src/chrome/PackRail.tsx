// The vertical strip along the window's left edge: the logo mark, one icon
// button per pack (the first pack lowest), a divider and the settings button.
// The selected pack is lit and marked by an accent bar that slides along the
// edge; hovering a pack shows its name in a tooltip beside the rail.

import { Settings } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type CSSProperties } from "react";
import { addKeyframesOnce } from "./keyframes";

export interface RailItem {
  id: string;
  name: string;
  icon: string;
}

export interface PackRailProps {
  modpacks: RailItem[];
  selectedId?: string;
  onSelect: (id: string) => void;
  onSettingsClick: () => void;
  logoSrc: string;
}

/** The bar's wait after mount or a new selection, before it is placed. */
export const BAR_DELAY_MS = 60;

// The looks that do not change are the style sheet's (.pack-rail and its parts).
addKeyframesOnce(
  "vesko-nav-keyframes",
  "@keyframes vn-icon-enter{from{opacity:0;transform:translateY(10px) scale(.92)}to{opacity:1;transform:none}}" +
    "@keyframes vn-logo-enter{from{opacity:0;transform:scale(.8)}to{opacity:1;transform:scale(1)}}" +
    "@keyframes vn-fade-in{from{opacity:0}to{opacity:1}}",
);

/** Entrance delays in ms: each pack icon by its position, then the divider and the settings button. */
export function entranceDelays(packs: number) {
  return {
    icon: (index: number) => 160 + 55 * index,
    divider: 250 + 55 * packs,
    settings: 320 + 55 * packs,
  };
}

// The looks of a pack button and its icon: selected, hovered, or neither.
function packLook(selected: boolean, hovered: boolean): [CSSProperties, CSSProperties] {
  return [
    {
      background: selected ? "rgba(255,255,255,.07)" : hovered ? "rgba(255,255,255,.035)" : "transparent",
      transform: hovered && !selected ? "scale(1.1)" : "scale(1)",
    },
    { filter: selected || hovered ? "saturate(1) brightness(1)" : "saturate(0.65) brightness(0.88)" },
  ];
}

interface Box {
  top: number;
  height: number;
}

export function PackRail({ modpacks, selectedId, onSelect, onSettingsClick, logoSrc }: PackRailProps) {
  const position = modpacks.findIndex((p) => p.id === selectedId);
  const [selected, setSelected] = useState(position < 0 ? 0 : position);
  // The pack under the pointer, by id: a pack can leave the list while the
  // pointer is over it, with no mouseleave to follow, and its hover look and
  // its tooltip leave with it.
  const [hovered, setHovered] = useState<string | null>(null);
  const [settingsHovered, setSettingsHovered] = useState(false);
  const [ready, setReady] = useState(false);
  const [bar, setBar] = useState<Box>({ top: 0, height: 0 });
  const [tooltip, setTooltip] = useState({ top: 0, name: "" });
  const tooltipShown = modpacks.some((p) => p.id === hovered);
  const rail = useRef<HTMLElement>(null);
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);

  useEffect(() => {
    if (position >= 0 && position !== selected) setSelected(position);
  }, [position, selected]);

  // A button's box relative to the rail's top.
  const measure = useCallback((index: number): Box | null => {
    const button = buttons.current[index];
    if (!button || !rail.current) return null;
    const box = button.getBoundingClientRect();
    return { top: box.top - rail.current.getBoundingClientRect().top, height: box.height };
  }, []);
  const placeBar = useCallback(() => {
    const box = measure(selected);
    if (box) setBar(box);
  }, [measure, selected]);

  const count = modpacks.length;
  useEffect(() => {
    const timer = setTimeout(() => {
      setReady(true);
      placeBar();
    }, BAR_DELAY_MS);
    return () => clearTimeout(timer);
  }, [selected, count, placeBar]);
  useEffect(() => {
    window.addEventListener("resize", placeBar);
    return () => window.removeEventListener("resize", placeBar);
  }, [placeBar]);

  const delays = entranceDelays(count);
  return (
    <nav ref={rail} className="pack-rail" aria-label="Modpacks">
      <img className="pack-rail__logo" src={logoSrc} alt="" draggable={false} />
      <div className="pack-rail__spacer" />
      {count > 0 && (
        <div className="pack-rail__packs">
          {modpacks.map((pack, index) => {
            const [look, iconLook] = packLook(index === selected, pack.id === hovered);
            return (
              <button
                key={pack.id}
                ref={(element) => {
                  buttons.current[index] = element;
                }}
                type="button"
                className="pack-rail__pack"
                style={look}
                aria-label={pack.name}
                aria-current={index === selected ? "true" : undefined}
                onClick={() => {
                  setSelected(index);
                  onSelect(pack.id);
                }}
                onMouseEnter={() => {
                  setHovered(pack.id);
                  const box = measure(index);
                  setTooltip({ top: box ? box.top + box.height / 2 : 0, name: pack.name });
                }}
                onMouseLeave={() => setHovered(null)}
              >
                <img style={{ ...iconLook, animationDelay: `${delays.icon(index)}ms` }} src={pack.icon} alt="" draggable={false} />
              </button>
            );
          })}
        </div>
      )}
      <div className="pack-rail__divider" style={{ animationDelay: `${delays.divider}ms` }} />
      <button
        type="button"
        className="pack-rail__settings"
        style={{
          background: settingsHovered ? "rgba(255,255,255,.04)" : "transparent",
          color: settingsHovered ? "var(--color-text-secondary)" : "var(--color-text-muted)",
          transform: settingsHovered ? "scale(1.1)" : "scale(1)",
          animationDelay: `${delays.settings}ms`,
        }}
        aria-label="Settings"
        onMouseEnter={() => setSettingsHovered(true)}
        onMouseLeave={() => setSettingsHovered(false)}
        onClick={onSettingsClick}
      >
        <Settings size={18} strokeWidth={1.5} />
      </button>
      {count > 0 && <div className="pack-rail__bar" style={{ top: bar.top, height: ready ? bar.height : 0 }} />}
      <div
        className="pack-rail__tooltip"
        aria-hidden="true"
        style={{
          top: tooltip.top,
          opacity: tooltipShown ? 1 : 0,
          transform: `translateY(-50%)${tooltipShown ? "" : " translateX(-6px)"}`,
        }}
      >
        {tooltip.name}
      </div>
    </nav>
  );
}
