// How a failure becomes the text the player sees. Launcher commands fail with
// one text; anything else (an error object) is shown by its message or by its
// full text form, depending on where it surfaced.

/** The failure itself when it is text, else an error's message. */
export function failureMessage(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

/** The failure itself when it is text, else its full text form ("Error: ..."). */
export function failureText(failure: unknown): string {
  return typeof failure === "string" ? failure : String(failure);
}
