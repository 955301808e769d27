// State whose latest value is also readable at once through a ref, so that
// flows and event handlers see what was last set, not what was last drawn.

import { useCallback, useRef, useState, type MutableRefObject } from "react";

export function useStateRef<T>(initial: T): [T, (value: T) => void, MutableRefObject<T>] {
  const [value, setValue] = useState(initial);
  const ref = useRef(initial);
  const set = useCallback((next: T) => {
    ref.current = next;
    setValue(next);
  }, []);
  return [value, set, ref];
}
