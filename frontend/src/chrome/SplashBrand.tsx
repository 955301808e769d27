// The start-up splash: the logo mark and the network's name fade in, then
// dissolve after one second, counted from the splash's first frame on screen.

import { useEffect, useState } from "react";
import { afterFirstFrame } from "./firstFrame";

export const SPLASH_DISSOLVE_MS = 1000;
export const SPLASH_DONE_MS = 1600;

export function SplashBrand({ onComplete }: { onComplete?: () => void }) {
  const [dissolving, setDissolving] = useState(false);
  useEffect(() => {
    const timers: ReturnType<typeof setTimeout>[] = [];
    const cancelFrame = afterFirstFrame(() => {
      timers.push(setTimeout(() => setDissolving(true), SPLASH_DISSOLVE_MS));
      timers.push(setTimeout(() => onComplete?.(), SPLASH_DONE_MS));
    });
    return () => {
      cancelFrame();
      timers.forEach(clearTimeout);
    };
  }, [onComplete]);
  const state = dissolving ? " dissolving" : "";
  return (
    <>
      <style>{`.splash-brand{animation:splash-in .6s var(--ease-out) both}
.splash-brand.dissolving{animation:splash-dissolve .6s var(--ease-out) forwards}
.splash-layer.dissolving{animation:splash-layer-out .6s var(--ease-out) forwards}
@keyframes splash-in{from{opacity:0;transform:translateY(12px)}to{opacity:1;transform:none}}
@keyframes splash-dissolve{to{opacity:0;filter:blur(8px);transform:translateY(-6px)}}
@keyframes splash-layer-out{to{opacity:0}}`}</style>
      <div className={`splash-layer${state}`}>
        <div className={`splash-brand${state}`}>
          <img className="splash-mark" src="/icon.png" alt="" draggable={false} />
          <h1>VeskoNetwork</h1>
        </div>
      </div>
    </>
  );
}
