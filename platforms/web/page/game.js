// The game itself: the WebAssembly module, whose script loads beside the page's modules (and may
// start before them), reads what this module keeps on Module (the keys, the level folder, whether
// to give up for a new game) and hands it the cells that changed. Here a game is started (again, on another level, or as the replay of
// a recording), and its end is told; other parts of the page hear of each end through onGameEnded.
import { drawCells, newGameFrames } from "./screen.js";
import { announceUnsaid, rowText } from "./screen_text.js";

export const shippedLevel = "/share/vaultrun";
// Every game played is recorded into the one file; a recording given to replay goes into the other.
export const playedRecording = "/recordings/played.vrr";
export const givenRecording = "/recordings/given.vrr";
export const damagedRecordingCode = 65;

// What each way out of a game that played no turn means, as the table of exit codes in
// docs/level-files.md says it; a level file's trouble comes with its code, for that table.
const endings = {
  0: "The game ended before it began.",
  2: "A level file is missing. (Exit code 2.)",
  3: "The level folder is missing. (Exit code 3.)",
  5: "A level file cannot be opened. (Exit code 5.)",
  100: "A level file could not be read. (Exit code 100.)",
  106: "A level file holds something that is not a whole number in range. (Exit code 106.)",
  65: "The recording cannot be replayed.",
  255: "Broken off with Ctrl-C.",
};
// A game that played ends in its outcome's words, with its own figures; by the numbers the game
// gives its ends (GameEnd: 0 is no turn played).
const outcomes = { 1: "quit", 2: "lost a fight", 3: "broke off with Ctrl-C" };

const whenReady = [];
const whenStarted = [];
const whenEnded = [];

// The page makes the object before either script runs (index.html), so both hold the same one.
export const Module = Object.assign(window.Module, {
  vaultrunInput: [],
  vaultrunLevelFolder: shippedLevel,
  vaultrunRestartWanted: false,
  vaultrunGameStarted: () => {},
  vaultrunDrawCells: (bytes) => {
    drawCells(bytes);
    announceUnsaid();
  },
  vaultrunRowText: rowText,
});

let game = null;         // the running game's promise of its exit code
let exitCode = null;     // how the last game ended, null while one runs
let diceSeed = null;     // the seed the dice of the last game started are thrown from, if any
let gamesStarted = 0;    // how many games have started since the page opened

// Once the module has started, in the order asked for.
export function onModuleReady(listener) {
  whenReady.push(listener);
}

// The listeners are called once the module has started, or at once if it already has.
export function startWhenReady() {
  const start = () => {
    Module.FS.mkdirTree("/recordings");
    for (const ready of whenReady) ready();
  };
  if (Module.calledRun) start();
  else Module.onRuntimeInitialized = start;
}

// Each start of a game, once it has started: the name of the recording it replays (null for a
// game played).
export function onGameStarted(listener) {
  whenStarted.push(listener);
}

// Each end of a game that was not given up for another: its exit code and, for a replay, the
// name the player knows the recording by (null for a game played).
export function onGameEnded(listener) {
  whenEnded.push(listener);
}

export const lastExitCode = () => exitCode;
export const levelFolder = () => Module.vaultrunLevelFolder;
export const playedDiceSeed = () => diceSeed;
export const startedGames = () => gamesStarted;

// A call into the module that answers with text, made straight and not by ccall, which would wait
// for the game under way to end when it is asleep. Texts given are copied in for the call.
export function answerNow(name, ...args) {
  const copies = [];
  const given = args.map((arg) => {
    if (typeof arg !== "string") return arg;
    const size = Module.lengthBytesUTF8(arg) + 1;
    copies.push(Module._malloc(size));
    Module.stringToUTF8(arg, copies.at(-1), size);
    return copies.at(-1);
  });
  const answer = Module.UTF8ToString(Module[`_${name}`](...given));
  for (const copy of copies) Module._free(copy);
  return answer;
}

// A key or touch for the game, as the web device takes it.
export function giveInput(input) {
  Module.vaultrunInput.push(input);
}

// Gives up the game under way, if any, and starts one on the level in this folder (its dice thrown
// from a seed, when one is given), or the replay of the given recording (by the name the player
// knows it by), or, given `follow`, the replay of a game watched live, whose bytes follow hands to
// the module once it runs; resolves once it has started.
export async function startGame(folder, replayName = null, seed = null, follow = null) {
  // Keys still waiting were typed for the game given up. Those typed from now on, while that game
  // winds down, are for the new one: the page may already say what plays, and the player types on
  // as in the terminal, where the keyboard buffer keeps them. The game given up takes no key once
  // it is asked to stop (the web device checks before it takes any).
  Module.vaultrunInput.length = 0;
  if (game) {
    Module.vaultrunRestartWanted = true;
    await game;
  }
  Module.vaultrunRestartWanted = false;
  Module.vaultrunLevelFolder = folder;
  exitCode = null;
  diceSeed = replayName === null ? seed : null;
  newGameFrames();
  document.getElementById("ending").hidden = true;
  // A view opened by a link (the board, a player's page) gives the screen its room back.
  document.body.classList.remove("view-only");
  document.getElementById("playing-note").textContent =
    replayName === null ? "" : `Replaying ${replayName}; q or Esc stops it.`;
  const started = new Promise((resolve) => { Module.vaultrunGameStarted = resolve; });
  const run = follow !== null ? Module.ccall("watchVaultRun", "number", [], [], { async: true })
    : replayName !== null
    ? Module.ccall("replayVaultRun", "number", ["string"], [givenRecording], { async: true })
    : diceSeed === null ? Module.ccall("playVaultRun", "number", ["string"], [playedRecording], { async: true })
      : Module.ccall("playSeededVaultRun", "number", ["string", "number"], [playedRecording, diceSeed], { async: true });
  if (follow !== null) follow();
  game = run.then((code) => {
    game = null;
    if (!Module.vaultrunRestartWanted) showEnding(code, replayName);
  });
  await started;
  ++gamesStarted;
  for (const listener of whenStarted) listener(replayName);
  document.getElementById("screen").focus();
}

// How the game just ended: its outcome, gold and fights won (the outcome empty when it played no turn).
function endedGame() {
  const fights = Module._lastGameFights();
  const won = fights === 1 ? "1 fight won" : `${fights} fights won`;
  return { outcome: outcomes[Module._lastGameEnd()] ?? null, figures: `${Module._lastGameGold()} gold and ${won}` };
}

function showEnding(code, replayName) {
  exitCode = code;
  const { outcome, figures } = endedGame();
  const meaning = outcome === null ? endings[code] || `The game has ended. (Exit code ${code}.)`
    : outcome === outcomes[1] ? `You quit with ${figures}.` : `You ${outcome}, with ${figures}.`;
  document.getElementById("ending-text").textContent =
    replayName === null ? meaning : replayEnding(code, replayName, meaning, outcome, figures);
  document.getElementById("playing-note").textContent = "";
  for (const ended of whenEnded) ended(code, replayName);
  document.getElementById("ending").hidden = false;
  document.getElementById("play-again").focus();
}

// A replay ends as the recorded game did, or where the player stopped it, or (in the terminal's
// words) where it went another way than the recording.
function replayEnding(code, replayName, meaning, outcome, figures) {
  if (Module._lastReplayStopped()) return `You stopped the replay of ${replayName}.`;
  if (code === damagedRecordingCode) return `${replayName}: ${Module.UTF8ToString(Module._lastReplayProblem())}.`;
  if (outcome === null) return `The replay of ${replayName} is over. ${meaning}`;
  return `The replay of ${replayName} is over: the player ${outcome}${outcome === outcomes[1] ? "" : ","} with ${figures}.`;
}

// A link or a choice that plays nothing says why, in its note and where the ending is told; the
// player may then start the shipped dungeon.
export function refuse(noteId, why) {
  document.getElementById(noteId).textContent = why;
  document.getElementById("ending-text").textContent = why;
  document.getElementById("ending").hidden = false;
}

export function watchPlayAgain() {
  document.getElementById("play-again").addEventListener("click", () => startGame(Module.vaultrunLevelFolder, null, diceSeed));
}
