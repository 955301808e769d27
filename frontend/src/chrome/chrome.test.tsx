import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fake } from "../test/fakeShell";
import { DragRegions } from "./DragRegions";
import { WindowControls } from "./WindowControls";

vi.mock("../shell", () => import("../test/fakeShell"));

beforeEach(() => fake.reset());

describe("window chrome", () => {
  it.each([
    ["Minimize", "plugin:window|minimize"],
    ["Close", "plugin:window|close"],
  ])("%s asks the shell for %s and ignores a failure", async (label, command) => {
    fake.on(command, () => Promise.reject("no window"));
    render(<WindowControls />);
    fireEvent.click(screen.getByRole("button", { name: label }));
    await Promise.resolve();
    expect(fake.commands()).toEqual([command]);
  });

  it("starts a window drag on a primary press of a drag strip only", () => {
    const { container } = render(<DragRegions />);
    const strips = container.querySelectorAll(".drag-region");
    expect(strips).toHaveLength(2);
    fireEvent.mouseDown(strips[0], { button: 2 });
    fireEvent.mouseDown(strips[1], { button: 0 });
    expect(fake.commands()).toEqual(["plugin:window|start_dragging"]);
  });
});
