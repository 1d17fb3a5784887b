// The daily board, where the page is served by vaultrun-server (it answers api/health; a static
// host does not, and then none of this shows): today's board beside the screen, or the day's a
// link #board=YYYY-MM-DD names, with the days before and after one press away and how many
// played; each entry a button that watches its game and a link to its player's page; and after
// a daily game "Send to today's board" with the player's name, remembered for the next time, and
// the player's key for this board, which makes the name the player's there. Nothing is sent until
// the player presses it. Names are the players' own text and are only ever put in the page as
// text, each isolated (<bdi>) so that a name written right to left cannot turn the text around
// it. Left open on today's board, the page moves to the new day's at midnight UTC.
//
// The board learns of a daily game from the one event it listens to: whoever started the game
// that just ended, knowing it was the daily dungeon of a day, dispatches on window
//     new CustomEvent("vaultrun-daily-game-ended", { detail: { day: "YYYY-MM-DD", recording } })
// with the recording's bytes (a Uint8Array) once the game has ended.
import { onLink } from "./address.js";
import { liveMark, nameElement, playerLink, watchGame } from "./board_games.js";
import { nameProblem, sentName } from "./board_names.js";
import { playerKey, watchPlayerKey } from "./board_key.js";
import { dayAfter, dayBefore, dayOf, today as todayInUtc } from "./day.js";
import { lastExitCode, shippedLevel, startGame, startedGames } from "./game.js";
import { showPlayer } from "./player_page.js";

export const dailyGameEnded = "vaultrun-daily-game-ended";
const nameKey = "vaultrun-board-name";
const boardPage = 100;  // entries the board answers at a time
const element = (id) => document.getElementById(id);

let served = false;   // the page's own server keeps a board
let shownDay = "";    // the day whose board is listed
let sending = null;   // the daily game offered for sending: its day and bytes
let serving = null;   // the promise of the board's health answer (null: the page's server keeps none)
let shownLink = "";   // the view a link opened (#board=..., #player=...), not opened twice

const isDay = (text) => /^\d{4}-\d{2}-\d{2}$/.test(text) && !Number.isNaN(Date.parse(`${text}T00:00:00Z`)) &&
  new Date(Date.parse(`${text}T00:00:00Z`)).toISOString().startsWith(text);

// A static host answers 404 here, or its page for any path; only the board's own answer counts.
// The board's answer, or null: asked once a page load, whichever part of the page asks first.
let healthAsked = null;

export function boardServes() {
  healthAsked ??= (async () => {
    try {
      const response = await fetch("api/health", { cache: "no-store" });
      const health = response.ok ? await response.json() : null;
      return health?.status === "ok" ? health : null;
    } catch {
      return null;
    }
  })();
  return healthAsked;
}

function entryButton(entry) {
  const fights = entry.fights === 1 ? "1 fight won" : `${entry.fights} fights won`;
  const figures = `${entry.gold} gold, ${fights}, ${entry.turns} turns, ${entry.outcome}${liveMark(entry)}`;
  const button = document.createElement("button");
  button.type = "button";
  button.append(`${entry.rank}. `, nameElement(entry.name), `: ${figures}`);
  // Named for what it does, then the whole of what it shows.
  button.setAttribute("aria-label", `Replay ${entry.name}'s game: ${entry.rank}. ${entry.name}: ${figures}`);
  button.addEventListener("click", () => watchGame(entry, element("board-note")));
  const item = document.createElement("li");
  item.append(button, playerLink(entry.name));
  return item;
}

// The day's figures; none when no one played it, which the board's own note says.
function playedText(figures) {
  if (!figures) return "";
  const players = figures.players === 1 ? "1 player" : `${figures.players} players`;
  const games = figures.games === 1 ? "1 game" : `${figures.games} games`;
  return `${players} played this day: ${games}.`;
}

// How many played the day, and the links to the days beside it (none after today).
async function showDayFigures(day) {
  element("board-previous").href = `#board=${dayBefore(day)}`;
  element("board-previous").hidden = false;
  element("board-next").href = `#board=${dayAfter(day)}`;
  element("board-next").textContent = "The day after";
  element("board-next").hidden = day >= todayInUtc();
  let figures = null;
  try {
    const response = await fetch(`api/days?before=${dayAfter(day)}`, { cache: "no-store" });
    if (!response.ok) throw new Error(`answered ${response.status}`);
    figures = (await response.json()).find((shown) => shown.day === day) ?? null;
  } catch {
    element("board-played").textContent = "";
    return;
  }
  if (shownDay === day) element("board-played").textContent = playedText(figures);
}

// The board of this day from the rank given on (1: afresh), a page at a time; "More" asks for
// the next page while the last one was full.
async function showBoard(day, from = 1) {
  const list = element("board-entries");
  const more = element("board-more");
  const note = element("board-note");
  if (day > todayInUtc()) return showNoBoard(`The board of ${day}`, `${day} is still to come: its board opens that day (UTC).`, day);
  let entries;
  try {
    const response = await fetch(`api/board/${day}?from=${from}`, { cache: "no-store" });
    if (!response.ok) throw new Error(`answered ${response.status}`);
    entries = await response.json();
  } catch {
    note.textContent = "The board does not answer just now.";
    return;
  }
  shownDay = day;
  element("board-title").textContent = day === todayInUtc() ? "Today's board" : `The board of ${day}`;
  if (from === 1) {
    list.replaceChildren();
    showDayFigures(day);
  }
  list.append(...entries.map(entryButton));
  more.hidden = entries.length < boardPage;
  more.dataset.from = String(from + entries.length);
  const empty = day === todayInUtc() ? "No games on this board yet." : "No one played this day.";
  note.textContent = list.childElementCount === 0 ? empty : "";
}

// A day with no board to show, a day to come or no day at all: said in the title and the note.
// A day to come has the days before it one press away; no day has only today's.
function showNoBoard(title, why, day = null) {
  shownDay = day ?? todayInUtc();
  element("board-title").textContent = title;
  element("board-entries").replaceChildren();
  element("board-played").textContent = "";
  element("board-more").hidden = true;
  element("board-note").textContent = why;
  element("board-previous").href = `#board=${dayBefore(shownDay)}`;
  element("board-previous").hidden = day === null;
  element("board-next").href = "#board";
  element("board-next").textContent = "Today's board";
  element("board-next").hidden = false;
}

// The name is kept for the next game where the browser keeps site data; where it keeps none
// (storage refused), the game is sent all the same.
export function rememberName(name) {
  try {
    localStorage.setItem(nameKey, name);
  } catch { /* not remembered */ }
}

export function rememberedName() {
  try {
    return localStorage.getItem(nameKey) ?? "";
  } catch {
    return "";
  }
}

// What the board answered, in its own words.
function sentText(status, answer) {
  if (status === 201) return `On the board of ${answer.day} at rank ${answer.rank}: ${answer.gold} gold.`;
  const why = answer && typeof answer.error === "string" ? answer.error : "no reason given";
  const next = status === 403 ? " Choose another name, or, if the name is yours, bring your key from where you played with it." : "";
  return `The board did not take the game (${status}): ${why}.${next}`;
}

async function sendGame() {
  const name = sentName(element("board-name").value);
  const button = element("board-send");
  const note = element("board-send-note");
  const problem = nameProblem(name);
  if (problem !== "") {
    note.textContent = problem;
    element("board-name").focus();
    return;
  }
  rememberName(name);
  button.disabled = true;
  note.textContent = "Sending…";
  let status = 0;
  let answer = null;
  const key = playerKey();
  const headers = { "Content-Type": "application/octet-stream", ...(key ? { Authorization: `Bearer ${key}` } : {}) };
  try {
    const response = await fetch(`api/games?name=${encodeURIComponent(name)}`, { method: "POST", headers, body: sending.recording });
    status = response.status;
    answer = await response.json().catch(() => null);
  } catch {
    note.textContent = "The board could not be reached; try again.";
    button.disabled = false;
    return;
  }
  note.textContent = sentText(status, answer);
  // A game taken is on the board once; one refused may be sent again (another name, a moment later).
  button.disabled = status === 201;
  if (status === 201) await showBoard(answer.day);
}

// A daily game of the ending shown; a new game hides the ending, and the offer goes with it.
function offerSending(event) {
  const { day, recording } = event.detail;
  if (!served) return;
  sending = { day, recording };
  element("board-send-day").textContent = day === todayInUtc() ? "today's board" : `the board of ${day}`;
  element("board-name").value = rememberedName();
  element("board-send").disabled = false;
  element("board-send-note").textContent = "";
  element("board-send-form").hidden = false;
}

function withdrawOffer() {
  if (!element("ending").hidden) return;
  sending = null;
  element("board-send-form").hidden = true;
}

// A view a link opens, for someone who only wants to look: no game is started. Where no board
// answers, the link opens the shipped dungeon, as a link the page does not know does.
async function openView(link) {
  if (!(await serving)) return startGame(shippedLevel);
  if (link === shownLink) return;
  shownLink = link;
  // No game plays: the view takes the room the screen would (a game started gives it back).
  if (lastExitCode() === null && startedGames() === 0) document.body.classList.add("view-only");
  const [, kind, text] = /^#(\w+)(?:=(.*))?$/s.exec(link);
  if (kind === "board") {
    element("player").hidden = true;
    if (text === undefined || text === "") await showBoard(todayInUtc());
    else if (isDay(text)) await showBoard(text);
    else showNoBoard("No such day", `“${Array.from(text).slice(0, 40).join("")}” is no day: a board's day is written YYYY-MM-DD.`);
    element("board-title").focus();
  } else {
    if (shownDay === "") showBoard(todayInUtc());
    await showPlayer(text ?? "");
  }
}

// Past midnight UTC the board that was today's gives way to the new day's.
function followTheDay() {
  const now = Date.now();
  const midnight = Date.parse(`${dayAfter(dayOf(now))}T00:00:00Z`);
  setTimeout(() => {
    const newDay = todayInUtc();
    if (shownDay === dayBefore(newDay)) {
      if (location.hash.startsWith("#board")) history.replaceState(null, "", `#board=${newDay}`);
      shownLink = location.hash;
      showBoard(newDay);
    }
    followTheDay();
  }, midnight - now + 1000);
}

export async function watchBoard() {
  window.addEventListener(dailyGameEnded, offerSending);
  new MutationObserver(withdrawOffer).observe(element("ending"), { attributes: true, attributeFilter: ["hidden"] });
  onLink("board", () => openView(location.hash));
  onLink("player", () => openView(location.hash));
  window.addEventListener("hashchange", () => { if (!/^#(board|player)(=|$)/.test(location.hash)) shownLink = ""; });
  serving = boardServes();
  const health = await serving;
  if (!health) return;
  served = true;
  element("board").hidden = false;
  watchPlayerKey(health.origin);
  element("board-send-form").addEventListener("submit", (event) => {
    event.preventDefault();
    sendGame();
  });
  element("board-more").addEventListener("click", () => showBoard(shownDay, Number(element("board-more").dataset.from)));
  element("board-refresh").addEventListener("click", () => showBoard(shownDay));
  followTheDay();
  if (/^#(board|player)(=|$)/.test(location.hash)) await openView(location.hash);
  else await showBoard(todayInUtc());
}
