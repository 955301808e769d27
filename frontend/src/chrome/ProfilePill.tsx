// The capsule at the top centre: who is signed in, with the account and
// privilege menus.

import { ChevronDown, Crown, LoaderCircle, LogOut, ShieldCheck, Upload, User, type LucideIcon } from "lucide-react";
import { useEffect, useRef, useState, type FocusEvent, type MouseEvent as ReactMouseEvent } from "react";
import { addKeyframesOnce } from "./keyframes";

export interface ProfilePillProps {
  username?: string;
  privilege?: string;
  avatarUrl?: string;
  onUploadSkin: () => void;
  onLogout: () => void;
  onPrivilegeShop: () => void;
  /** A sign-out is running: "Log out" shows that it waits and takes no press. */
  loggingOut?: boolean;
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
  const Glyph = busy ? LoaderCircle : Icon;
  return (
    <button
      type="button"
      role="menuitem"
      className={`pill-menu__item${danger ? " is-danger" : ""}`}
      aria-disabled={busy || undefined}
      aria-busy={busy || undefined}
      onClick={busy ? undefined : onClick}
    >
      <Glyph size={13} className={busy ? "launcher-spin" : undefined} aria-hidden />
      <span>{label}</span>
    </button>
  );
}

addKeyframesOnce(
  "user-pill-keyframes",
  "@keyframes up-pill-enter{from{opacity:0;transform:translateY(-6px) scale(.97)}to{opacity:1;transform:none}}",
);

type MenuName = "account" | "privilege";
type Menu = MenuName | null;

export function ProfilePill({
  username = "Player",
  privilege = "Creator",
  avatarUrl,
  onUploadSkin,
  onLogout,
  onPrivilegeShop,
  loggingOut = false,
}: ProfilePillProps) {
  const [open, setOpen] = useState<Menu>(null);
  const area = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const sections = useRef<Record<MenuName, HTMLButtonElement | null>>({ account: null, privilege: null });
  const menus = useRef<Record<MenuName, HTMLDivElement | null>>({ account: null, privilege: null });
  // A menu opened from the keyboard takes the focus to its first item.
  const focusOnOpen = useRef(false);
  const shown = useRef<Menu>(null);

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (area.current && !area.current.contains(event.target as Node)) setOpen(null);
    };
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && setOpen(null);
    document.addEventListener("mousedown", onPress);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPress);
      document.removeEventListener("keydown", onKey);
      clearTimeout(closeTimer.current);
    };
  }, []);

  // A closed menu is inert, so the focus it held goes back to its section;
  // a menu opened from the keyboard hands the focus to its first item.
  useEffect(() => {
    const before = shown.current;
    shown.current = open;
    if (before && before !== open && menus.current[before]?.contains(document.activeElement)) {
      sections.current[before]?.focus();
    }
    if (open && focusOnOpen.current) menus.current[open]?.querySelector<HTMLElement>("button")?.focus();
    focusOnOpen.current = false;
  }, [open]);

  const scheduleClose = () => {
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setOpen(null), 150);
  };
  const cancelClose = () => clearTimeout(closeTimer.current);
  const toggle = (menu: MenuName, event: ReactMouseEvent) => {
    // A click with no pointer press behind it (detail 0) came from Enter or Space.
    focusOnOpen.current = event.detail === 0;
    setOpen((current) => (current === menu ? null : menu));
  };
  // The keyboard's counterpart of a press elsewhere: the focus moved on to
  // another control outside the pill.
  const onFocusLeave = (event: FocusEvent) => {
    const next = event.relatedTarget as Node | null;
    if (next && area.current && !area.current.contains(next)) setOpen(null);
  };
  const sectionProps = (menu: MenuName) => ({
    type: "button" as const,
    ref: (element: HTMLButtonElement | null) => {
      sections.current[menu] = element;
    },
    "aria-haspopup": "menu" as const,
    "aria-expanded": open === menu,
    "aria-controls": `profile-pill-menu-${menu}`,
    onClick: (event: ReactMouseEvent) => toggle(menu, event),
  });
  const menuProps = (menu: MenuName, label: string) => ({
    id: `profile-pill-menu-${menu}`,
    ref: (element: HTMLDivElement | null) => {
      menus.current[menu] = element;
    },
    role: "menu",
    "aria-label": label,
    className: `pill-menu pill-menu--${menu}${open === menu ? " is-open" : ""}`,
    // Closed, a menu is only drawn: no focus, no pointer, nothing announced.
    inert: open !== menu,
    "aria-hidden": open !== menu || undefined,
  });

  return (
    <div className="profile-pill" ref={area} onMouseEnter={cancelClose} onMouseLeave={scheduleClose} onBlur={onFocusLeave}>
      <div className="profile-pill__capsule">
        <button className={`profile-pill__section${open === "account" ? " is-open" : ""}`} {...sectionProps("account")}>
          {avatarUrl ? (
            <img className="profile-pill__avatar" src={avatarUrl} alt="" draggable={false} />
          ) : (
            <span className="profile-pill__avatar">
              <User size={10} strokeWidth={1.5} aria-hidden />
            </span>
          )}
          <span className="profile-pill__name" title={username}>
            {username}
          </span>
          <ChevronDown size={10} className="profile-pill__chevron" aria-hidden />
        </button>
        <span className="profile-pill__separator" />
        <button
          className={`profile-pill__section profile-pill__section--privilege${open === "privilege" ? " is-open" : ""}`}
          {...sectionProps("privilege")}
        >
          <ShieldCheck size={11} aria-hidden />
          <span className="profile-pill__privilege">{privilege}</span>
          <ChevronDown size={10} className="profile-pill__chevron" aria-hidden />
        </button>
      </div>
      <div {...menuProps("account", "Account")}>
        <PillMenuItem icon={Upload} label="Upload Skin" onClick={onUploadSkin} />
        <div className="pill-menu__separator" role="separator" />
        <PillMenuItem icon={LogOut} label="Log out" onClick={onLogout} danger busy={loggingOut} />
      </div>
      <div {...menuProps("privilege", "Privilege")}>
        <PillMenuItem icon={Crown} label="Privileges Shop" onClick={onPrivilegeShop} />
      </div>
    </div>
  );
}
