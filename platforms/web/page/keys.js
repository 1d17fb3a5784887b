// The keyboard, as a terminal gives it to the game: a character (the web device turns it into its
// code-page-437 code), a control code, an extended key, or the break.
import { giveInput } from "./game.js";

// The kinds of input the web device takes (web_device.cpp numbers them alike).
export const typedCharacter = 1;
export const extendedKey = 2;
const breakInput = 3;

// The scan codes a PC keyboard gives after a 0 for the keys that have no character.
export const scanCodes = {
  F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, F11: 133, F12: 134,
  Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80, PageDown: 81,
  Insert: 82, Delete: 83,
};
const controlCodes = { Enter: 13, Escape: 27, Backspace: 8 };

// The input a key event gives the game; "swallowed" for Ctrl-Z, which has nothing to suspend in a
// page; null for what the page leaves to the browser.
function inputOfKey(event) {
  if (event.metaKey) return null;
  if (event.ctrlKey && !event.altKey) {
    const letter = event.key.length === 1 ? event.key.toLowerCase() : "";
    if (letter === "c") return { kind: breakInput, value: 0 };
    if (letter === "z") return "swallowed";
    if (letter >= "a" && letter <= "z") return { kind: typedCharacter, value: letter.charCodeAt(0) - 96 };
    return null;
  }
  if (event.key in scanCodes) return { kind: extendedKey, value: scanCodes[event.key] };
  if (event.key in controlCodes) return { kind: typedCharacter, value: controlCodes[event.key] };
  // Alt with a key is nothing a PC game knows; AltGr (Ctrl and Alt together) types characters.
  if (event.altKey && !event.ctrlKey) return null;
  if (Array.from(event.key).length === 1) return { kind: typedCharacter, value: event.key.codePointAt(0) };
  return null;
}

// Keys typed in the page's fields and on its buttons are theirs.
function keyDown(event) {
  const control = event.target.closest && event.target.closest("input, button, a, select, textarea");
  if (control && (control.tagName === "INPUT" || event.key === "Enter" || event.key === " " || event.key === "Tab")) return;
  const input = inputOfKey(event);
  if (input === null) return;
  event.preventDefault();
  if (input !== "swallowed") giveInput(input);
}

export function watchKeys() {
  document.addEventListener("keydown", keyDown);
}
