// The vertical strip of pack icons along the left edge, with the settings
// button at its foot.

import { Settings } from "lucide-react";
import { useEffect, useState } from "react";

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

export function PackRail({ modpacks, selectedId, onSelect, onSettingsClick, logoSrc }: PackRailProps) {
  const position = modpacks.findIndex((p) => p.id === selectedId);
  const [selected, setSelected] = useState(position < 0 ? 0 : position);
  useEffect(() => {
    if (position >= 0 && position !== selected) setSelected(position);
  }, [position, selected]);

  return (
    <nav className="pack-rail" aria-label="Modpacks">
      <img className="pack-rail__logo" src={logoSrc} alt="" draggable={false} />
      <div className="pack-rail__spacer" />
      <div className="pack-rail__packs">
        {modpacks.map((pack, index) => (
          <button
            key={pack.id}
            type="button"
            className={`pack-rail__pack${index === selected ? " is-selected" : ""}`}
            aria-label={pack.name}
            aria-current={index === selected ? "true" : undefined}
            title={pack.name}
            onClick={() => {
              setSelected(index);
              onSelect(pack.id);
            }}
          >
            <img src={pack.icon} alt="" draggable={false} />
          </button>
        ))}
      </div>
      <div className="pack-rail__divider" />
      <button type="button" className="pack-rail__settings" aria-label="Settings" onClick={onSettingsClick}>
        <Settings size={20} aria-hidden />
      </button>
    </nav>
  );
}
