import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ProfilePill } from "./ProfilePill";

function renderPill(avatarUrl?: string) {
  const actions = { onUploadSkin: vi.fn(), onLogout: vi.fn(), onPrivilegeShop: vi.fn() };
  const { container } = render(
    <>
      <ProfilePill username="Steve" privilege="VIP" avatarUrl={avatarUrl} {...actions} />
      <button type="button">elsewhere</button>
    </>,
  );
  return { container, actions };
}

const menu = (which: "account" | "privilege") => document.querySelector(`.pill-menu--${which}`)!;
const isOpen = (which: "account" | "privilege") => menu(which).classList.contains("is-open");
const section = (text: string) => screen.getByText(text).closest(".profile-pill__section")!;
const area = () => document.querySelector(".profile-pill")!;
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
});
