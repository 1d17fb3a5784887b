// The touch controls give the keys they are named for; a tap on the screen is a key too, which
// goes on from an opening screen and is no move in play. They are shown only where there is touch.
import { giveInput } from "./game.js";
import { extendedKey, scanCodes, typedCharacter } from "./keys.js";

const touchInputs = {
  west: { kind: extendedKey, value: scanCodes.ArrowLeft },
  east: { kind: extendedKey, value: scanCodes.ArrowRight },
  north: { kind: extendedKey, value: scanCodes.ArrowUp },
  south: { kind: extendedKey, value: scanCodes.ArrowDown },
  enter: { kind: typedCharacter, value: 13 },
  quit: { kind: typedCharacter, value: "q".codePointAt(0) },
  yes: { kind: typedCharacter, value: "Y".codePointAt(0) },
  no: { kind: typedCharacter, value: "N".codePointAt(0) },
};

export const hasTouch = () => window.matchMedia("(pointer: coarse)").matches || "ontouchstart" in window;

export function watchTouch() {
  const touch = hasTouch();
  document.body.classList.toggle("touch", touch);
  document.getElementById("touch").hidden = !touch;
  for (const button of document.querySelectorAll("#touch button"))
    button.addEventListener("click", () => giveInput(touchInputs[button.dataset.input]));
  document.getElementById("canvas").addEventListener("click", () => giveInput(touchInputs.enter));
}
