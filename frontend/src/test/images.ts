// Answers every image the page creates from now on (`img` elements made by
// script) with a load or an error, as soon as its source is set.

import { vi } from "vitest";

export function answerImages(outcome: "load" | "error"): HTMLImageElement[] {
  const created: HTMLImageElement[] = [];
  const real = document.createElement.bind(document);
  vi.spyOn(document, "createElement").mockImplementation((tag: string, options?: ElementCreationOptions) => {
    const element = real(tag, options);
    if (tag === "img") {
      const image = element as HTMLImageElement;
      created.push(image);
      queueMicrotask(() => image[outcome === "load" ? "onload" : "onerror"]?.(new Event(outcome)));
    }
    return element;
  });
  return created;
}
