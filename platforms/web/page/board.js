// The daily board, where the page is served by vaultrun-server (it answers api/health; a static
// host does not, and then none of this shows): today's board beside the screen, each entry a
// button that watches its game, and after a daily game "Send to today's board" with the player's
// name, remembered for the next time. Nothing is sent until the player presses it. Names are
// the players' own text and are only ever put in the page as text.
//
// The board learns of a daily game from the one event it listens to: whoever started the game
// that just ended, knowing it was the daily dungeon of a day, dispatches on window
//     new CustomEvent("vaultrun-daily-game-ended", { detail: { day: "YYYY-MM-DD", recording } })
// with the recording's bytes (a Uint8Array) once the game has ended.
import { today as todayInUtc } from "./day.js";
import { replayRecording } from "./recordings.js";

export const dailyGameEnded = "vaultrun-daily-game-ended";
const nameKey = "vaultrun-board-name";
const boardPage = 100;  // entries the board answers at a time
const element = (id) => document.getElementById(id);

let served = false;   // the page's own server keeps a board
let shownDay = "";    // the day whose board is listed
let sending = null;   // the daily game offered for sending: its day and bytes

// A static host answers 404 here, or its page for any path; only the board's own answer counts.
async function boardServes() {
  try {
    const response = await fetch("api/health", { cache: "no-store" });
    return response.ok && (await response.json()).status === "ok";
  } catch {
    return false;
  }
}

function entryText(entry) {
  const fights = entry.fights === 1 ? "1 fight won" : `${entry.fights} fights won`;
  return `${entry.rank}. ${entry.name}: ${entry.gold} gold, ${fights}, ${entry.turns} turns, ${entry.outcome}`;
}

function entryButton(entry) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = entryText(entry);
  button.addEventListener("click", () => watchEntry(entry));
  const item = document.createElement("li");
  item.append(button);
  return item;
}

// The recording as it was sent, replayed as a recording the player picked is.
async function watchEntry(entry) {
  const note = element("board-note");
  try {
    const response = await fetch(`api/games/${entry.id}.vrr`);
    if (!response.ok) throw new Error(`answered ${response.status}`);
    note.textContent = "";
    await replayRecording(new File([await response.arrayBuffer()], `${entry.name}'s game`));
  } catch {
    note.textContent = `${entry.name}'s game could not be fetched from the board.`;
  }
}

// The board of this day from the rank given on (1: afresh), a page at a time; "More" asks for
// the next page while the last one was full.
async function showBoard(day, from = 1) {
  const list = element("board-entries");
  const more = element("board-more");
  const note = element("board-note");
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
  if (from === 1) list.replaceChildren();
  list.append(...entries.map(entryButton));
  more.hidden = entries.length < boardPage;
  more.dataset.from = String(from + entries.length);
  note.textContent = list.childElementCount === 0 ? "No games on this board yet." : "";
}

// The name is kept for the next game where the browser keeps site data; where it keeps none
// (storage refused), the game is sent all the same.
function rememberName(name) {
  try {
    localStorage.setItem(nameKey, name);
  } catch { /* not remembered */ }
}

function rememberedName() {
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
  return `The board did not take the game (${status}): ${why}.`;
}

async function sendGame() {
  const name = element("board-name").value;
  const button = element("board-send");
  const note = element("board-send-note");
  rememberName(name);
  button.disabled = true;
  note.textContent = "Sending…";
  let status = 0;
  let answer = null;
  try {
    const response = await fetch(`api/games?name=${encodeURIComponent(name)}`, {
      method: "POST", headers: { "Content-Type": "application/octet-stream" }, body: sending.recording });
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

export async function watchBoard() {
  window.addEventListener(dailyGameEnded, offerSending);
  new MutationObserver(withdrawOffer).observe(element("ending"), { attributes: true, attributeFilter: ["hidden"] });
  if (!(await boardServes())) return;
  served = true;
  element("board").hidden = false;
  element("board-send-form").addEventListener("submit", (event) => {
    event.preventDefault();
    sendGame();
  });
  element("board-more").addEventListener("click", () => showBoard(shownDay, Number(element("board-more").dataset.from)));
  element("board-refresh").addEventListener("click", () => showBoard(todayInUtc()));
  await showBoard(todayInUtc());
}
