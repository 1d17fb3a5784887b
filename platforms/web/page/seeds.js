// Dungeons made from a seed: today's (the seed YYYYMMDD of the player's date in UTC, the same for
// everyone that day) and any seed typed in the seed box, each shown with the hero's odds and
// played by its link, #daily or #seed=N, as `vaultrun --daily` and `vaultrun --seed N` play them:
// the same level files, and the dice thrown from the seed. The board hears of a day's game played
// here once it has ended, with its recording.
import { Module, answerNow, levelFolder, onGameEnded, playedDiceSeed, playedRecording, refuse, startGame } from "./game.js";
import { onLink } from "./address.js";
import { dailyGameEnded } from "./board.js";
import { today } from "./day.js";
import { notASeed, seedOf } from "./seed_text.js";

let started = null;  // the seed's dungeon last started here: {dungeon, seed, day (a daily's)}

const dailySeedOf = (day) => {
  const [year, month, date] = day.split("-").map(Number);
  return Module._dailyDungeonSeed(year, month, date) >>> 0;
};

// Each seed's files are laid once, in a folder of their own, by the game's own generator; the
// folder, or the problem when no dungeon could be made of the seed.
const laid = new Map();
export function laySeed(seed) {
  if (!laid.has(seed)) {
    const folder = `/seeds/${seed}`;
    Module.FS.mkdirTree(folder);
    const problem = answerNow("layGeneratedDungeon", seed, folder);
    laid.set(seed, problem === "" ? { folder, odds: answerNow("laidOdds") } : { problem });
  }
  return laid.get(seed);
}

// What the hero can expect in the seed's dungeon, as the dungeon list says it.
function oddsOf(seed) {
  const level = laySeed(seed);
  return level.folder ? level.odds : `cannot be played: ${level.problem}`;
}

// The game of a dungeon on its link, or why none is played.
async function play(dungeon, noteId) {
  const level = laySeed(dungeon.seed);
  if (!level.folder) return refuse(noteId, `The dungeon of the seed ${dungeon.seed} cannot be made: ${level.problem}.`);
  document.getElementById(noteId).textContent = "";
  started = dungeon;
  return startGame(level.folder, null, dungeon.seed);
}

function openDaily() {
  const day = today();
  showDaily(day);
  return play({ dungeon: "daily", seed: dailySeedOf(day), day }, "daily-note");
}

function openSeed(text) {
  const seed = seedOf(text);
  if (seed === null) return refuse("seed-note", notASeed(text));
  document.getElementById("seed").value = String(seed);
  showSeed(String(seed));
  return play({ dungeon: "seed", seed }, "seed-note");
}

function showDaily(day) {
  const seed = dailySeedOf(day);
  document.getElementById("daily-about").textContent =
    `Today's dungeon, ${day}, made from the seed ${seed}. ${oddsOf(seed)}.`;
}

// The seed box tells the odds as the seed is typed, and its links follow it.
function showSeed(text) {
  const seed = seedOf(text);
  const playable = seed !== null;
  document.getElementById("seed-about").textContent = text === "" ? ""
    : playable ? `The dungeon of the seed ${seed}. ${oddsOf(seed)}.` : notASeed(text);
  for (const id of ["seed-link", "seed-editor-link"]) document.getElementById(id).hidden = !playable;
  if (!playable) return;
  document.getElementById("seed-link").href = `#seed=${seed}`;
  document.getElementById("seed-editor-link").href = `editor.html#seed=${seed}`;
}

// A link already in the address opens again when chosen again.
function follow(fragment, opener) {
  if (location.hash === fragment) return opener();
  location.hash = fragment;
}

// The game of the seed that is under way or has just ended, when it was started here: the day's
// {dungeon: "daily", day: "YYYY-MM-DD", seed} or {dungeon: "seed", seed}; null for any other game
// (a shipped dungeon, a level of the player's, a replay).
export function currentDungeon() {
  const level = started && laid.get(started.seed);
  return level && levelFolder() === level.folder && playedDiceSeed() === started.seed ? { ...started } : null;
}

// A day's game played to its end here (not a replay of one) is offered to the daily board.
function tellBoardOfDailyGame(exitCode, replayName) {
  const game = currentDungeon();
  if (replayName !== null || game === null || game.dungeon !== "daily") return;
  const recording = Module.FS.readFile(playedRecording);
  window.dispatchEvent(new CustomEvent(dailyGameEnded, { detail: { day: game.day, recording } }));
}

// Today's dungeon is laid and told once the game has started, so the first frame does not wait.
export function watchSeeds() {
  onGameEnded(tellBoardOfDailyGame);
  setTimeout(() => showDaily(today()));
  const box = document.getElementById("seed");
  box.addEventListener("input", () => showSeed(box.value));
  document.getElementById("daily").addEventListener("click", () => follow("#daily", openDaily));
  document.getElementById("seeded").addEventListener("submit", (event) => {
    event.preventDefault();
    // What is no seed plays nothing, and the game under way goes on.
    const seed = seedOf(box.value);
    if (seed === null) document.getElementById("seed-note").textContent = notASeed(box.value);
    else follow(`#seed=${seed}`, () => openSeed(String(seed)));
  });
  onLink("daily", openDaily);
  onLink("seed", (text) => openSeed(decodeURIComponent(text)));
}
