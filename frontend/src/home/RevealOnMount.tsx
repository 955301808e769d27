// A block that eases in shortly after it is mounted.

import { useEffect, useState, type CSSProperties, type ReactNode } from "react";
import { EASE } from "./homeStyles";

export interface RevealAnimation {
  hidden: CSSProperties;
  visible: (delaySeconds: number) => CSSProperties;
}

export const fadeUpReveal: RevealAnimation = {
  hidden: { opacity: 0, transform: "translateY(20px)" },
  visible: (d) => ({
    opacity: 1,
    transform: "translateY(0)",
    transition: `opacity 0.7s ${EASE} ${d}s, transform 0.7s ${EASE} ${d}s`,
  }),
};

export const fadeReveal: RevealAnimation = {
  hidden: { opacity: 0 },
  visible: (d) => ({ opacity: 1, transition: `opacity 0.8s ${EASE} ${d}s` }),
};

export const REVEAL_START_MS = 50;

export function RevealOnMount({
  children,
  animation,
  delay = 0,
}: {
  children: ReactNode;
  animation: RevealAnimation;
  delay?: number;
}) {
  const [style, setStyle] = useState<CSSProperties>(animation.hidden);
  useEffect(() => {
    const timer = setTimeout(() => setStyle(animation.visible(delay)), REVEAL_START_MS);
    return () => clearTimeout(timer);
  }, [animation, delay]);
  return <div style={style}>{children}</div>;
}
