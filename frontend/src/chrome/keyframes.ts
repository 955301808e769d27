// Keyframes that a component needs, added to the page once: a style element
// with a fixed id in the document head, never removed.

export function addKeyframesOnce(id: string, css: string) {
  if (typeof document === "undefined" || document.getElementById(id)) return;
  const style = document.createElement("style");
  style.id = id;
  style.textContent = css;
  document.head.appendChild(style);
}
