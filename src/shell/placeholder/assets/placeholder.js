// The placeholder page's window chrome: a drag strip and two buttons.
const shell = window.__VESKO__;
document.querySelector("[data-drag-strip]").addEventListener("mousedown", (e) => {
  if (e.button === 0 && e.detail === 1) shell.invoke("plugin:window|start_dragging", {});
});
document.getElementById("minimize").onclick = () => shell.invoke("plugin:window|minimize", {});
document.getElementById("close").onclick = () => shell.invoke("plugin:window|close", {});
