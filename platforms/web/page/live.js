// Live games on the board that serves the page. With the choice "Let others watch my games live on
// this board" on (off until the player turns it on, and remembered), every game played here goes to
// the board as it is played, under the player's name and key: the recording the game writes is
// read as it grows and sent piece by piece at its offset, an empty piece every 30 s while nothing
// new is written; a name the board refuses is said before the first move. #live lists the games
// being played there; #watch=ID shows one on the page's own screen as a replay is, from its first
// byte as fast as the game goes, then each key as it comes, ending on its last screen with its rank
// once the board has taken it. Today's dungeon spoils itself: a page whose hall of fame holds no
// game of it asks before showing one.
import { onLink } from "./address.js";
import { nameElement } from "./board_games.js";
import { boardServes, rememberName, rememberedName } from "./board.js";
import { playerKey } from "./board_key.js";
import { today } from "./day.js";
import { Module, onGameEnded, onGameStarted, playedRecording, startGame, shippedLevel } from "./game.js";

const choiceKey = "vaultrun-live";
const keptFolder = "/kept";
const lookMs = 250;           // how often the game's recording is looked at for new bytes
const stillThereMs = 30000;   // an empty piece says the player is still there
const element = (id) => document.getElementById(id);

let stream = null;   // the live game being played: {id, token, taken, sending, ended}
let events = null;   // the EventSource of the game watched
let ready = null;    // the promise of whether the page's server keeps a board, the choice shown

// --- the choice ---

function choiceOn() {
  try {
    return localStorage.getItem(choiceKey) === "on";
  } catch {
    return false;
  }
}

function remember(on) {
  try {
    localStorage.setItem(choiceKey, on ? "on" : "off");
  } catch { /* not remembered: on for this visit only */ }
}

// --- playing live ---

const say = (text) => { element("live-note").textContent = text; };
const refusal = (status, answer) => `The board did not take the game live (${status}): ${answer?.error ?? "no reason given"}.`;

async function post(path, bytes, headers) {
  const response = await fetch(path, { method: "POST", headers: { "Content-Type": "application/octet-stream", ...headers }, body: bytes });
  return { status: response.status, answer: await response.json().catch(() => null) };
}

// The bytes the board does not have yet, from its offset; what it answers tells where it stands.
// A link that breaks is tried again at the next look; the game goes on all the same.
async function sendPiece(game) {
  if (game.sending) return;
  const bytes = Module.FS.readFile(playedRecording);
  const quiet = Date.now() - game.lastSent < stillThereMs;
  if (bytes.length === game.taken && (quiet || game.ended)) return;
  game.sending = true;
  try {
    const { status, answer } = await post(`api/live/${game.id}?offset=${game.taken}`, bytes.slice(game.taken), { "Live-Token": game.token });
    game.lastSent = Date.now();
    if (typeof answer?.offset === "number") game.taken = answer.offset;
    if (answer?.end) endOfStream(game, answer.end);
    else if (status !== 200 && status !== 409 && status !== 429 && status < 500) endOfStream(game, null, refusal(status, answer));
  } catch { /* broken link: the next look tries again */ }
  game.sending = false;
}

function endOfStream(game, end, why = "") {
  clearInterval(game.looking);
  if (stream === game) stream = null;
  say(why || endText(end));
}

// What the board made of a game at its end.
function endText(end) {
  if (end?.state === "taken") return `Ranked ${end.game.rank} on the board of ${end.game.day}.`;
  if (end?.state === "refused") return `The board did not rank it: ${end.answer?.error ?? "no reason given"}.`;
  if (end?.state === "left") return `The live game was closed: ${end.error}.`;
  return "The live game is over.";
}

// A game played here (not a replay) goes live when the choice is on: its first piece at once.
async function goLive(replayName) {
  if (stream) clearInterval(stream.looking);
  stream = null;
  if (replayName !== null || !(await ready) || !element("live-on").checked) return;
  const name = element("live-name").value;
  rememberName(name);
  const key = playerKey();
  const bytes = Module.FS.readFile(playedRecording);
  try {
    const { status, answer } = await post(`api/live?name=${encodeURIComponent(name)}`, bytes, key ? { Authorization: `Bearer ${key}` } : {});
    if (status !== 201) return say(refusal(status, answer));
    const game = { id: answer.id, token: answer.token, taken: bytes.length, sending: false, ended: false, lastSent: Date.now() };
    game.looking = setInterval(() => sendPiece(game), lookMs);
    stream = game;
    say(`Live: others can watch this game at #watch=${game.id}.`);
  } catch {
    say("The board could not be reached: this game is not live.");
  }
}

function endLive(code, replayName) {
  if (replayName !== null || !stream) return;
  stream.ended = true;
  sendPiece(stream);
}

// --- the lobby ---

function lobbyEntry(game) {
  const link = document.createElement("a");
  link.href = `#watch=${game.id}`;
  const dungeon = game.day ? `day ${game.day}` : game.seed !== null && game.seed !== undefined ? `seed ${game.seed}` : "another dungeon";
  link.append(nameElement(game.name), `: ${dungeon}, ${game.keys} keys, ${game.watchers} watching`);
  const item = document.createElement("li");
  item.append(link);
  return item;
}

async function showLobby() {
  element("live").hidden = false;
  element("live-watch").hidden = true;
  const list = element("live-games");
  try {
    const response = await fetch("api/live", { cache: "no-store" });
    const games = await response.json();
    list.replaceChildren(...games.map(lobbyEntry));
    element("live-games-note").textContent = games.length === 0 ? "No game is being played live on this board now." : "";
  } catch {
    element("live-games-note").textContent = "The board could not be reached.";
  }
  element("live-title").focus();
}

// --- watching ---

// The watched game's bytes, handed to the game as they come.
function handOver(base64) {
  const text = atob(base64);
  const at = Module._malloc(text.length);
  for (let i = 0; i < text.length; ++i) Module.HEAPU8[at + i] = text.charCodeAt(i);
  Module._liveBytesCame(at, text.length);
  Module._free(at);
}

function stopWatching() {
  if (events) events.close();
  events = null;
}

// A game started that is not the one watched stops the watching.
function startedGame(replayName) {
  if (replayName === null || !replayName.startsWith("the live game")) stopWatching();
  goLive(replayName);
}

// An EventSource resumes after the last id it had by itself; once the end has come, or the board
// has the game no more, nothing more comes.
function follow(id) {
  stopWatching();
  const source = new EventSource(`api/live/${id}/events`);
  events = source;
  source.onmessage = (event) => handOver(event.data);
  source.addEventListener("end", (event) => {
    element("live-watch-note").textContent = endText(JSON.parse(event.data));
    source.close();
    Module._liveSourceOver();
  });
  source.onerror = () => {
    if (source.readyState !== EventSource.CLOSED) return;
    if (events === source) Module._liveSourceOver();
  };
}

async function watch(id) {
  element("live").hidden = true;
  element("live-watch").hidden = true;
  element("live-watch-note").textContent = "";
  stopWatching();
  await startGame(shippedLevel, `the live game ${id}`, null, () => follow(id));
}

// Whether the hall of fame holds a game of the day's dungeon, asked straight (the game may sleep).
function dailyGameKept(day) {
  const texts = [keptFolder, day].map((text) => {
    const size = Module.lengthBytesUTF8(text) + 1;
    const at = Module._malloc(size);
    Module.stringToUTF8(text, at, size);
    return at;
  });
  const kept = Module._dailyGameKept(...texts) === 1;
  for (const at of texts) Module._free(at);
  return kept;
}

// A game of today's dungeon, for a player with none of it in the hall of fame, waits for an answer.
async function openWatch(text) {
  const id = /^\d{1,18}$/.test(text) ? text : null;
  if (id === null) return showLobby();
  let day = "";
  try {
    const games = await (await fetch("api/live", { cache: "no-store" })).json();
    day = games.find((game) => String(game.id) === id)?.day ?? "";
  } catch { /* the watch says it when the board cannot be reached */ }
  if (day !== today() || dailyGameKept(day)) return watch(id);
  element("live").hidden = true;
  element("live-watch").hidden = false;
  element("live-watch-anyway").onclick = () => watch(id);
  element("live-watch-play").focus();
}

export function watchLive() {
  onLink("live", showLobby);
  onLink("watch", openWatch);
  onGameStarted(startedGame);
  onGameEnded(endLive);
  element("live-watch-play").addEventListener("click", () => { location.hash = "#daily"; });
  ready = boardServes().then((served) => {
    if (!served) return false;
    const box = element("live-on");
    box.checked = choiceOn();
    element("live-name").value = rememberedName();
    box.addEventListener("change", () => remember(box.checked));
    element("live-name").addEventListener("change", (event) => rememberName(event.target.value));
    element("live-choice").hidden = false;
    return true;
  });
}
