import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ProfilePill } from "./ProfilePill";

function renderPill(avatarUrl?: string) {
  const actions = { onUploadSkin: vi.fn(), onLogout: vi.fn(), onPrivilegeShop: vi.fn() };
  const { container, unmount } = render(
    <>
      <ProfilePill username="Steve" privilege="VIP" avatarUrl={avatarUrl} {...actions} />
      <button type="button">elsewhere</button>
    </>,
  );
  return { container, unmount, actions };
}

const menu = (which: "account" | "privilege") => document.querySelector(`.pill-menu--${which}`)!;
// A closed menu is inert: no focus, no pointer, nothing for assistive technology.
const isOpen = (which: "account" | "privilege") => !menu(which).hasAttribute("inert");
const section = (text: string) => screen.getByText(text).closest<HTMLElement>(".profile-pill__section")!;
const item = (label: string) => screen.getByText(label).closest("button")!;
const area = () => document.querySelector(".profile-pill")!;
// What a screen reader and the Tab key can reach: the items of menus that are not inert.
const reachableItems = () => [...document.querySelectorAll(".pill-menu:not([inert]) button")].map((b) => b.textContent);
// A click with no pointer press behind it is what Enter or Space on a button makes.
const pressKey = (element: Element) => fireEvent.click(element, { detail: 0 });
const pressMouse = (element: Element) => fireEvent.click(element, { detail: 1 });
const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("ProfilePill", () => {
  it("adds its keyframes element once and enters with it", () => {
    renderPill();
    renderPill();
    const styles = document.querySelectorAll("#user-pill-keyframes");
    expect(styles).toHaveLength(1);
    expect(styles[0].textContent).toContain("@keyframes up-pill-enter");
  });

  it("shows the avatar image, or the person glyph in its box without one", () => {
    const withAvatar = renderPill("/a.png");
    expect(withAvatar.container.querySelector("img.profile-pill__avatar")).toHaveAttribute("src", "/a.png");
    cleanup();
    const without = renderPill();
    expect(without.container.querySelector("img")).toBeNull();
    expect(without.container.querySelector("span.profile-pill__avatar svg")).not.toBeNull();
  });

  it("opens one menu at a time; pressing a section again closes its menu", () => {
    renderPill();
    fireEvent.click(section("VIP"));
    expect([isOpen("account"), isOpen("privilege")]).toEqual([false, true]);
    fireEvent.click(section("Steve"));
    expect([isOpen("account"), isOpen("privilege")]).toEqual([true, false]);
    fireEvent.click(section("Steve"));
    expect([isOpen("account"), isOpen("privilege")]).toEqual([false, false]);
  });

  it("closes 150 ms after the pointer leaves, unless it comes back first", async () => {
    renderPill();
    fireEvent.click(section("Steve"));
    fireEvent.mouseLeave(area());
    await advance(149);
    fireEvent.mouseEnter(area());
    await advance(500);
    expect(isOpen("account")).toBe(true);
    fireEvent.mouseLeave(area());
    await advance(149);
    expect(isOpen("account")).toBe(true);
    await advance(1);
    expect(isOpen("account")).toBe(false);
  });

  it("closes on a press outside, not on a press inside the capsule or a menu", () => {
    renderPill();
    fireEvent.click(section("Steve"));
    fireEvent.mouseDown(screen.getByText("Upload Skin"));
    fireEvent.mouseDown(section("VIP"));
    expect(isOpen("account")).toBe(true);
    fireEvent.mouseDown(screen.getByText("elsewhere"));
    expect(isOpen("account")).toBe(false);
  });

  it("closes on Escape wherever the focus is", () => {
    renderPill();
    fireEvent.click(section("VIP"));
    screen.getByText("elsewhere").focus();
    fireEvent.keyDown(screen.getByText("elsewhere"), { key: "Escape" });
    expect(isOpen("privilege")).toBe(false);
  });

  it("runs an item's action and stays open", () => {
    const { actions } = renderPill();
    fireEvent.click(section("Steve"));
    fireEvent.click(screen.getByText("Upload Skin"));
    fireEvent.click(screen.getByText("Log out"));
    fireEvent.click(section("VIP"));
    fireEvent.click(screen.getByText("Privileges Shop"));
    expect([actions.onUploadSkin, actions.onLogout, actions.onPrivilegeShop].map((f) => f.mock.calls.length)).toEqual([1, 1, 1]);
    expect(isOpen("privilege")).toBe(true);
  });

  it("keeps a closed menu inert, and opens it again as it was", () => {
    renderPill();
    const account = section("Steve");
    expect(reachableItems()).toEqual([]);
    expect(account).toHaveAttribute("aria-expanded", "false");
    pressMouse(account);
    expect(reachableItems()).toEqual(["Upload Skin", "Log out"]);
    expect(account).toHaveAttribute("aria-expanded", "true");
    expect(section("VIP")).toHaveAttribute("aria-expanded", "false");
    expect(document.activeElement).not.toBe(item("Upload Skin"));
    pressMouse(account);
    expect(reachableItems()).toEqual([]);
    pressMouse(section("VIP"));
    expect(reachableItems()).toEqual(["Privileges Shop"]);
  });

  it("opens from the keyboard onto its first item and gives the focus back to its section on Escape", () => {
    renderPill();
    const privilege = section("VIP");
    privilege.focus();
    pressKey(privilege);
    expect(isOpen("privilege")).toBe(true);
    expect(document.activeElement).toBe(item("Privileges Shop"));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(isOpen("privilege")).toBe(false);
    expect(document.activeElement).toBe(privilege);
  });

  it("closes when the keyboard focus lands outside the pill", () => {
    renderPill();
    pressKey(section("Steve"));
    fireEvent.focusIn(item("Log out"));
    expect(isOpen("account")).toBe(true);
    fireEvent.focusIn(screen.getByText("elsewhere"));
    expect(isOpen("account")).toBe(false);
  });

  it("shows a running sign-out on Log out and takes no second press", () => {
    const { actions } = renderPill();
    pressMouse(section("Steve"));
    const logOut = item("Log out");
    expect(logOut.querySelector("svg")).not.toHaveClass("launcher-spin");
    fireEvent.click(logOut);
    expect(logOut).toBeDisabled();
    expect(logOut.querySelector("svg")).toHaveClass("launcher-spin");
    fireEvent.click(logOut);
    expect(actions.onLogout).toHaveBeenCalledOnce();
  });

  it("removes its document listeners and its pending close at unmount", () => {
    const added = vi.spyOn(document, "addEventListener");
    const removed = vi.spyOn(document, "removeEventListener");
    const { unmount } = renderPill();
    const own = added.mock.calls.filter(([type]) => ["mousedown", "focusin", "keydown"].includes(type));
    expect(own.map(([type]) => type).sort()).toEqual(["focusin", "keydown", "mousedown"]);
    pressMouse(section("Steve"));
    fireEvent.mouseLeave(area());
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    for (const [type, listener] of own) expect(removed).toHaveBeenCalledWith(type, listener);
    expect(vi.getTimerCount()).toBe(0);
  });
});
