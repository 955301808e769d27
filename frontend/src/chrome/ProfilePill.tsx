// The capsule at the top centre: who is signed in, with the account and
// privilege menus.

import { ChevronDown, Crown, LogOut, ShieldCheck, Upload, User, type LucideIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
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
}: {
  icon: LucideIcon;
  label: string;
  onClick?: () => void;
  danger?: boolean;
}) {
  return (
    <button type="button" className={`pill-menu__item${danger ? " is-danger" : ""}`} onClick={onClick}>
      <Icon size={13} aria-hidden />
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
  const area = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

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

  const scheduleClose = () => {
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setOpen(null), 150);
  };
  const cancelClose = () => clearTimeout(closeTimer.current);
  const toggle = (menu: Exclude<Menu, null>) => setOpen((current) => (current === menu ? null : menu));

  return (
    <div className="profile-pill" ref={area} onMouseEnter={cancelClose} onMouseLeave={scheduleClose}>
      <div className="profile-pill__capsule">
        <div className={`profile-pill__section${open === "account" ? " is-open" : ""}`} onClick={() => toggle("account")}>
          {avatarUrl ? (
            <img className="profile-pill__avatar" src={avatarUrl} alt="" draggable={false} />
          ) : (
            <span className="profile-pill__avatar">
              <User size={10} strokeWidth={1.5} aria-hidden />
            </span>
          )}
          <span className="profile-pill__name">{username}</span>
          <ChevronDown size={10} className="profile-pill__chevron" aria-hidden />
        </div>
        <span className="profile-pill__separator" />
        <div
          className={`profile-pill__section profile-pill__section--privilege${open === "privilege" ? " is-open" : ""}`}
          onClick={() => toggle("privilege")}
        >
          <ShieldCheck size={11} aria-hidden />
          <span className="profile-pill__privilege">{privilege}</span>
          <ChevronDown size={10} className="profile-pill__chevron" aria-hidden />
        </div>
      </div>
      <div className={`pill-menu pill-menu--account${open === "account" ? " is-open" : ""}`}>
        <PillMenuItem icon={Upload} label="Upload Skin" onClick={onUploadSkin} />
        <div className="pill-menu__separator" />
        <PillMenuItem icon={LogOut} label="Log out" onClick={onLogout} danger />
      </div>
      <div className={`pill-menu pill-menu--privilege${open === "privilege" ? " is-open" : ""}`}>
        <PillMenuItem icon={Crown} label="Privileges Shop" onClick={onPrivilegeShop} />
      </div>
    </div>
  );
}
