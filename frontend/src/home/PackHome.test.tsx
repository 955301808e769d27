import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { homeProps, pack } from "../test/fixtures";
import { PackHome, type PackHomeProps } from "./PackHome";

function renderHome(overrides: Partial<PackHomeProps> = {}) {
  const props = homeProps(overrides);
  render(<PackHome {...props} />);
  return props;
}

const playButton = () => screen.getByRole("button", { name: /Play|Preparing|Running/ });

describe("PackHome", () => {
  it("shows the pack, its news and its five chips", () => {
    renderHome();
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Pack p1");
    expect(screen.getByText("News of p1")).toBeInTheDocument();
    expect(screen.getByText("2026-12-01")).toBeInTheDocument();
    const chips = within(screen.getByTestId("info-row")).getAllByText(/./, { selector: "span:not([style*='opacity: 0.45'])" });
    expect(chips.map((c) => c.textContent)).toEqual(["v1.0.0", "120 mods", "4915.2 MB", "MC1.21.1", "fabric 0.16.5"]);
  });

  it("shows the placeholder pack and news without a pack", () => {
    renderHome({ pack: null, latestNews: null });
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("All the Mods 9");
    const row = screen.getByTestId("info-row");
    expect(row.children).toHaveLength(4);
    expect(row).toHaveTextContent("v1.2.4412 mods4.8 GBMC1.20.1");
    expect(screen.getByText("VeskoFabric 1.21.1")).toBeInTheDocument();
    expect(screen.getByText("Новости сборки появятся здесь после публикации на сайте.")).toBeInTheDocument();
    expect(screen.getByText("Latest")).toBeInTheDocument();
    expect(screen.getAllByText("Update", { selector: "span" })).toHaveLength(2); // the category and the button
    expect(playButton()).toBeEnabled();
  });

  it("uses the pack's description, even an empty one, as the placeholder news text", () => {
    renderHome({ pack: pack("p1", { description: "" }), latestNews: null });
    expect(screen.getByText("VeskoFabric 1.21.1")).toBeInTheDocument();
    expect(screen.queryByText(/Новости сборки/)).toBeNull();
  });

  it.each([
    [{ isGameRunning: true, isBusy: true }, "Running", true],
    [{ isGameRunning: false, isBusy: true }, "Preparing...", true],
    [{ isGameRunning: false, isBusy: false }, "Play", false],
  ])("Play button for %o reads %s", (flags, label, disabled) => {
    const props = renderHome(flags);
    expect(playButton()).toHaveTextContent(label);
    expect(playButton().hasAttribute("disabled")).toBe(disabled);
    fireEvent.click(playButton());
    expect(props.onPlay).toHaveBeenCalledTimes(disabled ? 0 : 1);
  });

  it.each([
    [true, "1h 02m \u00b7 2m"],
    [false, "1h 02m"],
  ])("play time with the game running %s reads %s", (running, text) => {
    renderHome({ totalPlayMs: 3600000, sessionPlayMs: 120000, isGameRunning: running, isBusy: running });
    expect(screen.getByTestId("play-time").textContent).toBe(text);
  });

  it("opens the news on click, Enter and Space only", () => {
    const props = renderHome();
    const card = screen.getByText("News of p1").closest("[role=button]")!;
    expect(card).toHaveAttribute("tabindex", "0");
    fireEvent.click(card);
    fireEvent.keyDown(card, { key: "Enter" });
    fireEvent.keyDown(card, { key: " " });
    fireEvent.keyDown(card, { key: "a" });
    expect(props.onOpenNews).toHaveBeenCalledTimes(3);
  });

  it("disables Update and spins its glyph while checking", () => {
    const props = renderHome({ isCheckingUpdates: true, isBusy: true });
    const update = screen.getByRole("button", { name: "Update" });
    expect(update).toBeDisabled();
    expect(update.querySelector("svg")).toHaveClass("launcher-spin");
    fireEvent.click(update);
    expect(props.onCheckUpdates).not.toHaveBeenCalled();
  });

  it("shows the status and the progress label as their own tooltips", () => {
    renderHome({ status: "Preparing Pack p1...", progressLabel: "5.0 / 10.0 MB" });
    expect(screen.getByTestId("status")).toHaveAttribute("title", "Preparing Pack p1...");
    // A new status is announced: it lies in a polite live region.
    expect(screen.getByTestId("status").closest("[aria-live]")).toHaveAttribute("aria-live", "polite");
    expect(screen.getByTestId("progress-label")).toHaveTextContent("5.0 / 10.0 MB");
    expect(screen.getByTestId("progress-label")).toHaveAttribute("title", "5.0 / 10.0 MB");
  });

  describe("entrance", () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it("reveals each block 50 ms after mount with its own delay", () => {
      renderHome();
      // Each block's reveal wrapper: the nearest element whose style sets an opacity.
      const reveal = (element: Element) => element.closest<HTMLElement>("[style*='opacity']")!;
      const blocks = [
        reveal(screen.getByRole("heading", { level: 1 })),
        reveal(document.querySelector(".news-card")!),
        reveal(screen.getByTestId("info-row")),
        reveal(screen.getByTestId("status")),
      ];
      expect(new Set(blocks).size).toBe(4);
      expect(blocks.map((b) => [b.style.opacity, b.style.transform])).toEqual([
        ["0", "translateY(20px)"],
        ["0", "translateY(20px)"],
        ["0", "translateY(20px)"],
        ["0", ""],
      ]);
      act(() => vi.advanceTimersByTime(49));
      expect(blocks.map((b) => b.style.opacity)).toEqual(["0", "0", "0", "0"]);
      act(() => vi.advanceTimersByTime(1));
      const ease = "cubic-bezier(0.16, 1, 0.3, 1)";
      const rise = (d: string) => `opacity 0.7s ${ease} ${d}, transform 0.7s ${ease} ${d}`;
      expect(blocks.map((b) => [b.style.opacity, b.style.transition])).toEqual([
        ["1", rise("0.25s")],
        ["1", rise("0.4s")],
        ["1", rise("0.55s")],
        ["1", `opacity 0.8s ${ease} 0.7s`],
      ]);
    });
  });
});
