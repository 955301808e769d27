import { describe, expect, it } from "vitest";
import { pack } from "../test/fixtures";
import { formatPlayTime, playLabel, progressLabel, sizeChipText } from "./format";

describe("formatPlayTime", () => {
  it.each([
    [0, "0m"],
    [59999, "0m"],
    [60000, "1m"],
    [3599999, "59m"],
    [3600000, "1h 00m"],
    [3660000, "1h 01m"],
    [45600000, "12h 40m"],
    [360000000, "100h 00m"],
    [900000000, "250h 00m"],
    [-5, "0m"],
  ])("%d ms reads %s", (ms, text) => expect(formatPlayTime(ms)).toBe(text));
});

describe("size chip", () => {
  it.each([
    [5153960755, "4915.2 MB"],
    [0, "0.0 MB"],
    [4294967296, "4096.0 MB"],
  ])("%d bytes reads %s", (bytes, text) => expect(sizeChipText(pack("p", { totalSizeBytes: bytes }), "4.8 GB")).toBe(text));

  it("shows the placeholder text without a pack", () => expect(sizeChipText(null, "4.8 GB")).toBe("4.8 GB"));
});

describe("progress label", () => {
  it.each([
    ["no payload", null, null],
    ["exactly 1 MiB", { downloaded_bytes: 0, total_bytes: 1048576 }, null],
    ["one byte more", { downloaded_bytes: 0, total_bytes: 1048577 }, "0.0 / 1.0 MB"],
    ["halves round up", { downloaded_bytes: 1310720, total_bytes: 10485760 }, "1.3 / 10.0 MB"],
    ["a large download", { downloaded_bytes: 13107200, total_bytes: 671088640 }, "12.5 / 640.0 MB"],
    ["half way", { downloaded_bytes: 5242880, total_bytes: 10485760 }, "5.0 / 10.0 MB"],
  ])("%s", (_name, payload, label) => expect(progressLabel(payload)).toBe(label));
});

describe("Play label", () => {
  it.each([
    [true, true, "Running"],
    [true, false, "Running"],
    [false, true, "Preparing..."],
    [false, false, "Play"],
  ])("running %s, busy %s reads %s", (running, busy, label) => expect(playLabel(running, busy)).toBe(label));
});
