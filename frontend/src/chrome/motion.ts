// When the page's endless animations (the backdrop's drifting blobs and the
// home screen's ambient light) may run. A launcher stays open for hours beside
// the game, and every frame of that drift is a full repaint, so:
//
// - they run only while the window is shown and has the focus; otherwise they
//   pause where they are and go on from there when the window comes back;
// - they never run when the user asks for reduced motion, nor where the web
//   view draws without a graphics processor: there they rest in their first
//   frame (every frame would be drawn by the processor, for ever).
//
// The answer is the document element's `data-motion` attribute ("running",
// "paused" or "still"), which the style sheet reads.

export type MotionState = "running" | "paused" | "still";

export interface MotionInputs {
  visible: boolean;
  focused: boolean;
  reducedMotion: boolean;
  softwareRendering: boolean;
}

export function motionState({ visible, focused, reducedMotion, softwareRendering }: MotionInputs): MotionState {
  if (reducedMotion || softwareRendering) return "still";
  return visible && focused ? "running" : "paused";
}

export interface MotionWatchOptions {
  win?: Window;
  /** The page is drawn without a graphics processor (the shell knows). */
  softwareRendering: boolean;
}

/**
 * Keeps the document element's `data-motion` up to date with the window's
 * visibility and focus and the user's motion preference. Returns the function
 * that stops watching.
 */
export function watchMotion({ win = window, softwareRendering }: MotionWatchOptions): () => void {
  const doc = win.document;
  const reduced = win.matchMedia?.("(prefers-reduced-motion: reduce)");
  const apply = () => {
    const state = motionState({
      visible: doc.visibilityState !== "hidden",
      focused: doc.hasFocus(),
      reducedMotion: reduced?.matches ?? false,
      softwareRendering,
    });
    doc.documentElement.dataset.motion = state;
  };
  apply();
  doc.addEventListener("visibilitychange", apply);
  win.addEventListener("focus", apply);
  win.addEventListener("blur", apply);
  reduced?.addEventListener("change", apply);
  return () => {
    doc.removeEventListener("visibilitychange", apply);
    win.removeEventListener("focus", apply);
    win.removeEventListener("blur", apply);
    reduced?.removeEventListener("change", apply);
  };
}
