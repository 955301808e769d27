// The two invisible strips along the top edge that move the window.

import type { MouseEvent } from "react";
import { startDragging } from "../shell";

function dragWindow(event: MouseEvent) {
  if (event.button !== 0) return;
  void startDragging().catch(() => {});
}

export function DragRegions() {
  return (
    <>
      <div className="drag-region drag-region-left" data-drag-region onMouseDown={dragWindow} />
      <div className="drag-region drag-region-right" data-drag-region onMouseDown={dragWindow} />
    </>
  );
}
