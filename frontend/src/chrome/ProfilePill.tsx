// The capsule at the top centre: who is signed in, with the account and
// privilege menus.

import { ChevronDown, Crown, LogOut, RefreshCw, ShieldCheck, Upload, User, type LucideIcon } from "lucide-react";
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { addKeyframesOnce } from "./keyframes";

export interface ProfilePillProps {
  username?: string;
  privilege?: string;
  avatarUrl?: string;
  onUploadSkin: () => void;
  onLogout: () => void;
  onPrivilegeShop: () => void;
}

export function PillMenuItem({
  icon: Icon,
  label,
  onClick,
  danger = false,
  busy = false,
}: {
  icon: LucideIcon;
  label: string;
  onClick?: () => void;
  danger?: boolean;
  busy?: boolean;
}) {
  // While busy the item shows the design's working glyph, turning, and takes no press.
  const Glyph = busy ? RefreshCw : Icon;
  return (
    <button type="button" className={`pill-menu__item${danger ? " is-danger" : ""}`} disabled={busy} onClick={onClick}>
      <Glyph size={13} className={busy ? "launcher-spin" : undefined} />
      <span>{label}</span>
    </button>
  );
}

type Menu = "account" | "privilege" | null;

addKeyframesOnce(
  "user-pill-keyframes",
  "@keyframes up-pill-enter{from{opacity:0;transform:translateY(-6px) scale(.97)}to{opacity:1;transform:none}}",
);

export function ProfilePill({
  username = "Player",
  privilege = "Creator",
  avatarUrl,
  onUploadSkin,
  onLogout,
  onPrivilegeShop,
}: ProfilePillProps) {
  const [open, setOpen] = useState<Menu>(null);
  // "Log out" was pressed: the sign-out runs until the pill is unmounted with
  // the account, and a second press does nothing.
  const [leaving, setLeaving] = useState(false);
  const area = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  // Set when a section is pressed from the keyboard: its menu's first item takes the focus.
  const fromKeyboard = useRef(false);

  useEffect(() => {
    // A mouse press, or the keyboard's focus, landing outside the pill.
    const onOutside = (event: Event) => {
      if (area.current && !area.current.contains(event.target as Node)) setOpen(null);
    };
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && setOpen(null);
    document.addEventListener("mousedown", onOutside);
    document.addEventListener("focusin", onOutside);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onOutside);
      document.removeEventListener("focusin", onOutside);
      document.removeEventListener("keydown", onKey);
      clearTimeout(closeTimer.current);
    };
  }, []);

  // A menu opened from the keyboard hands the focus to its first item; the
  // focus a closing menu held goes back to its section (a closed menu is inert).
  useEffect(() => {
    const pill = area.current!;
    const find = (selector: string) => pill.querySelector<HTMLElement>(selector);
    if (fromKeyboard.current) find(`#pill-${open} button`)?.focus();
    return () => {
      if (find(`#pill-${open}`)?.contains(document.activeElement)) find(`[aria-controls=pill-${open}]`)!.focus();
    };
  }, [open]);

  const scheduleClose = () => {
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setOpen(null), 150);
  };
  const cancelClose = () => clearTimeout(closeTimer.current);
  // A section's look while its menu is open follows aria-expanded (global.css).
  const section = (menu: Exclude<Menu, null>, extraClass = "") => ({
    className: `profile-pill__section${extraClass}`,
    "aria-expanded": open === menu,
    "aria-controls": `pill-${menu}`,
    onClick: (event: MouseEvent) => {
      // A click with no pointer press behind it (detail 0) came from Enter or Space.
      fromKeyboard.current = event.detail === 0;
      setOpen((current) => (current === menu ? null : menu));
    },
  });
  // Closed, a menu is inert: only drawn, with no focus, no pointer and
  // nothing for assistive technology; its look follows (global.css).
  const menu = (name: Exclude<Menu, null>) => ({
    id: `pill-${name}`,
    className: `pill-menu pill-menu--${name}`,
    inert: open !== name,
  });

  return (
    <div className="profile-pill" ref={area} onMouseEnter={cancelClose} onMouseLeave={scheduleClose}>
      <div className="profile-pill__capsule">
        <button {...section("account")}>
          {avatarUrl ? (
            <img className="profile-pill__avatar" src={avatarUrl} alt="" draggable={false} />
          ) : (
            <span className="profile-pill__avatar">
              <User size={10} strokeWidth={1.5} />
            </span>
          )}
          <span className="profile-pill__name" title={username}>
            {username}
          </span>
          <ChevronDown size={10} className="profile-pill__chevron" />
        </button>
        <span className="profile-pill__separator" />
        <button {...section("privilege", " profile-pill__section--privilege")}>
          <ShieldCheck size={11} />
          <span className="profile-pill__privilege">{privilege}</span>
          <ChevronDown size={10} className="profile-pill__chevron" />
        </button>
      </div>
      <div {...menu("account")}>
        <PillMenuItem icon={Upload} label="Upload Skin" onClick={onUploadSkin} />
        <div className="pill-menu__separator" />
        <PillMenuItem
          icon={LogOut}
          label="Log out"
          onClick={() => {
            setLeaving(true);
            onLogout();
          }}
          danger
          busy={leaving}
        />
      </div>
      <div {...menu("privilege")}>
        <PillMenuItem icon={Crown} label="Privileges Shop" onClick={onPrivilegeShop} />
      </div>
    </div>
  );
}
