// The moment the first frame drawn after now is on screen: the callback of the
// animation frame after next (the next one runs before that frame is drawn).
// On a loaded machine that can be long after mount, and the splash's timeline
// counts from it so that the brand is always seen.

/** Calls `shown` once the next frame is on screen; returns the cancel function. */
export function afterFirstFrame(shown: () => void): () => void {
  let second = 0;
  const first = requestAnimationFrame(() => {
    second = requestAnimationFrame(() => shown());
  });
  return () => {
    cancelAnimationFrame(first);
    if (second) cancelAnimationFrame(second);
  };
}
