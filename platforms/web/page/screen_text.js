// The screen's text for assistive technology: every row as hidden text, and a polite live region
// that says a row's words only when they changed. A hero's step or a monster's, which redraw the
// map's lines, says nothing; the fight's narration, the status panel's new figures and the opening
// screens are read out, a frame's rows in one go (the device hands over the rows before the cells).
import { rows, columns } from "./screen.js";
import { showStatusFigures } from "./status_figures.js";

const rowTexts = Array(rows).fill(" ".repeat(columns));
const readable = Array(rows).fill("");
let unsaid = [];

export function rowText(row, text) {
  rowTexts[row - 1] = text;
  document.getElementById("screen-text").textContent = rowTexts.join("\n");
  showStatusFigures(rowTexts);
  const words = readableWords(text);
  if (words === readable[row - 1]) return;
  readable[row - 1] = words;
  if (words !== "") unsaid.push(words);
}

// The runs of a row that hold words or figures: letters, digits, stops and blanks, two letters
// together or a digit among them. The lines and blocks of a picture break a run, so the hero's
// figure on the map (a lone Ω) says nothing.
function readableWords(text) {
  return (text.match(/[\p{L}\p{N}][\p{L}\p{N}\p{P} ]*[\p{L}\p{N}\p{P}]/gu) || [])
    .filter((run) => /[\p{L}\p{N}]{2}|\p{N}/u.test(run)).map((run) => run.trim()).join("  ");
}

// Once a frame is drawn, its new words are said; the live region keeps the last few frames said,
// for a reader that comes late.
export function announceUnsaid() {
  if (unsaid.length === 0) return;
  const region = document.getElementById("narration");
  const line = document.createElement("p");
  line.textContent = unsaid.join("\n");
  unsaid = [];
  region.append(line);
  while (region.childElementCount > 12) region.firstElementChild.remove();
}
