// The hall of fame: every game played in the page kept with its recording in the browser's own
// storage (IndexedDB), a record each under the name the terminal's data folder would give it, and
// listed beside the screen best first, this dungeon's games before the others, ranked and worded
// by the game's own procedures (hallOfFame in the module), each with a button to watch it and one
// to copy its replay link. A replay is never kept of itself: the player may choose to keep it.
// Storage that cannot be opened or written changes nothing of the game: the page says so in a line.
import { Module, givenRecording, lastExitCode, onGameEnded, playedRecording, shippedLevel, startGame } from "./game.js";
import { packed } from "./link_packing.js";
import { copyLink } from "./copy_link.js";

const keptFolder = "/kept";
const storeName = "games";
const keptName = /^\d{8}-\d{6}-[0-9a-f]{8}\.vrr$/;
const waitForStorageMs = 3000;  // a storage that never answers holds the first game back no longer

let storage = null;        // the database, once open; null when games cannot be kept
let storageProblem = "";   // why not, said once on the page
let watching = false;      // the replay under way is of a game of the hall
let listingWanted = false; // games came while a game was under way: list them when it ends
let stranger = [];         // a line for each stored record that is no game the page keeps
let firstDungeon = "";     // the dungeon whose games are listed first: of the last game kept

const note = (id, text) => { document.getElementById(id).textContent = text; };

// Opens the storage; resolves either way, as the game plays all the same.
function openStorage() {
  return new Promise((resolve) => {
    const refused = (why) => {
      storageProblem = `Games are not kept in this browser: its storage cannot be opened (${why}).`;
      resolve();
    };
    let request;
    try {
      request = indexedDB.open("vaultrun", 1);
    } catch (error) {
      return refused(error.message || String(error));
    }
    request.onupgradeneeded = () => request.result.createObjectStore(storeName);
    request.onsuccess = () => {
      storage = request.result;
      resolve();
    };
    request.onerror = () => refused(request.error ? request.error.message || request.error.name : "refused");
    request.onblocked = () => refused("another tab holds an older version open");
  });
}

// Every stored record: games go into the kept folder under their names, anything else is said.
function readStoredGames() {
  if (!storage) return Promise.resolve();
  return new Promise((resolve) => {
    const transaction = storage.transaction(storeName, "readonly");
    const store = transaction.objectStore(storeName);
    const keys = store.getAllKeys();
    const values = store.getAll();
    transaction.oncomplete = () => {
      stranger = [];
      keys.result.forEach((key, n) => {
        const value = values.result[n];
        if (typeof key === "string" && keptName.test(key) && value && value.recording instanceof Uint8Array)
          Module.FS.writeFile(`${keptFolder}/${key}`, value.recording);
        else stranger.push(Module.ccall("passedOverNoGame", "string", ["string"], [`the stored record ${JSON.stringify(String(key))}`]));
      });
      resolve();
    };
    transaction.onerror = () => {
      storageProblem = `The kept games cannot be read from this browser's storage (${transaction.error}).`;
      resolve();
    };
  });
}

// Before the first game: the storage opened and the kept games listed, or given up on.
export async function readKeptGames() {
  Module.FS.mkdirTree(keptFolder);
  const ready = openStorage().then(readStoredGames);
  await Promise.race([ready, new Promise((resolve) => setTimeout(resolve, waitForStorageMs))]);
  if (storageProblem) note("fame-note", storageProblem);
  showHall("", document.getElementById("dungeon").value, true);
}

// The module replays games to list them, so only while no game is under way (one has ended, or
// none has started yet); else at the end of the one that is.
function showHall(justKept, dungeon, beforeAnyGame = false) {
  if (lastExitCode() === null && !beforeAnyGame) {
    listingWanted = true;
    return "";
  }
  listingWanted = false;
  const lines = Module.ccall("hallOfFame", "string", ["string", "string", "string"], [keptFolder, justKept, dungeon || firstDungeon])
    .split("\n").filter(Boolean).map((line) => line.split("\t"));
  const list = document.getElementById("fame-list");
  list.replaceChildren();
  let kept = "";
  const warnings = stranger.map((line) => line.replace(/^vaultrun: /, ""));
  for (const [kind, ...words] of lines) {
    if (kind === "kept") kept = words[0];
    else if (kind === "dungeon") firstDungeon = words[0];
    else if (kind === "passed") warnings.push(words[0].replace(/^vaultrun: /, "").replace(`${keptFolder}/`, "the stored game "));
    else if (kind === "section") list.append(heading(words[0]));
    else if (kind === "") list.append(gameRow(null, words[0]));
    else list.append(gameRow(kind, words[0]));
  }
  note("fame-warnings", warnings.join("\n"));
  document.getElementById("fame-none").hidden = list.childElementCount > 0;
  return kept;
}

function heading(section) {
  const title = document.createElement("h3");
  title.textContent = section;
  return title;
}

// A game's line as the terminal words it, and its buttons; the heading has none.
function gameRow(name, line) {
  const row = document.createElement("div");
  row.className = name ? "fame-game" : "fame-heading";
  const text = document.createElement("pre");
  text.textContent = line;
  row.append(text);
  if (name) {
    row.dataset.name = name;
    row.append(button("Watch", () => watch(name)), button("Copy a link", () => copyGameLink(name)));
  }
  return row;
}

function button(label, action) {
  const made = document.createElement("button");
  made.type = "button";
  made.textContent = label;
  made.addEventListener("click", action);
  return made;
}

function watch(name) {
  Module.FS.writeFile(givenRecording, Module.FS.readFile(`${keptFolder}/${name}`));
  watching = true;
  return startGame(shippedLevel, `the kept game ${name}`);
}

async function copyGameLink(name) {
  await copyLink("fame-link", "fame-link-note", `#replay=${await packed(Module.FS.readFile(`${keptFolder}/${name}`))}`);
}

// "YYYYMMDD-HHMMSS-" in the player's time and eight hexadecimal digits of its own, as the terminal
// names a kept game; no two tabs name theirs alike.
function newName() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, "0");
  const own = Array.from(crypto.getRandomValues(new Uint8Array(4)), (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
    `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}-${own}.vrr`;
}

// A game that ended goes into the kept folder and is listed; the module words the line after it,
// and says nothing for a run that played no game, which is then not kept. Then it is stored: a
// record of its own, added in a transaction of its own, so games ended at once in two tabs are
// both kept and nothing stored is read and written back.
function keep(bytes) {
  const name = newName();
  Module.FS.writeFile(`${keptFolder}/${name}`, bytes);
  const kept = showHall(name, "");
  if (kept === "") {
    Module.FS.unlink(`${keptFolder}/${name}`);
    return;
  }
  if (!storage) return note("fame-note", `${kept} ${storageProblem || "Games are not kept in this browser."} It is kept until the page is closed.`);
  note("fame-note", kept);
  const notStored = (why) => note("fame-note",
    `${kept} This game is not kept in the browser's storage (${why}); it is kept until the page is closed.`);
  try {
    const transaction = storage.transaction(storeName, "readwrite");
    transaction.objectStore(storeName).add({ recording: bytes }, name);
    transaction.oncomplete = () => readStoredGames().then(() => { if (lastExitCode() !== null) showHall("", ""); });
    transaction.onabort = () => notStored(transaction.error ? transaction.error.message || transaction.error.name : "refused");
  } catch (error) {
    notStored(error.message || error.name);
  }
}

// A game played is kept; a replay of another's game, only if the player asks.
function afterGame(code, replayName) {
  const keepButton = document.getElementById("keep-replay");
  keepButton.hidden = replayName === null || watching || code === 65;
  watching = false;
  if (replayName === null && (code === 0 || code === 255)) keep(Module.FS.readFile(playedRecording));
  else if (listingWanted) showHall("", "");
}

export function watchHallOfFame() {
  onGameEnded(afterGame);
  const keepButton = document.getElementById("keep-replay");
  keepButton.addEventListener("click", () => {
    keepButton.hidden = true;
    keep(Module.FS.readFile(givenRecording));
  });
}
