// The daily board in the page, served by the real vaultrun-server on loopback (port 0, a scratch
// SQLite database, today's daily games played on the scripted console and sent to it): today's
// board beside the screen with names shown as text, each isolated, each entry replaying its
// game; after a daily game, sending it with a remembered name and the page's own key only when
// the button is pressed, and the board's refusals in its own words (a name another browser's key
// holds, a copy); on a static host, or one that answers every path with its page,
// or a board whose database is gone, none of it shows.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { levelTool, openGame, pastOpening, patienceMs, serverBinary, site, startBoardServer, startBrowser, startedBy, waitForExit, waitForText } from "./support.mjs";

const binaries = dirname(levelTool);
// The server is built only where its libraries are; under CI they always are.
const noServer = !existsSync(serverBinary) && !process.env.CI &&
  "vaultrun-server is not built here (it needs libboost-dev, libsqlite3-dev, libpq-dev, libssl-dev and libsystemd-dev)";
// The board takes 24 characters, four fewer than "<img src=x onerror=alert(1)>".
const hostileName = "<svg onload=alert(1)>";
const sqlName = "'); DROP TABLE games; --";
// The browser's today is the day the page asks for; the server is told the same day.
const today = new Date().toISOString().slice(0, 10);

// Names the board's rules refuse, and what the page says to each before anything is sent.
const nameProblems = [
  ["", "Write your name first: 1 to 24 characters."],
  ["x".repeat(25), "Your name is 25 characters long; the board takes 24 at most."],
  [" Tess", "Your name may not start or end with a space."],
  ["Tess\u00a0", "Your name may not start or end with a space."],
  ["Te\u200bss", "Your name holds a character that does not show (or a control character); leave it out."],
  ["Tess\u00ad", "Your name holds a character that does not show (or a control character); leave it out."],
  ["Te\u0007ss", "Your name holds a character that does not show (or a control character); leave it out."],
];

let session;      // the browser, and the static server of the site
let board;        // vaultrun-server serving the site and the board
let scratch;
let games;        // today's daily games: recording bytes and the figures each gave

// COUNT games of about SECONDS of game time each (a game that ended on the opening screens is
// "not played": it read no level, so it is no daily game).
function playDailyGames(count, seconds = 8) {
  const folder = join(scratch, `games-${count}-${seconds}`);
  execFileSync(join(binaries, "daily_games"), [today, String(count), folder, String(seconds)], { timeout: 120000 });
  return readFileSync(join(folder, "games.tsv"), "utf8").trim().split("\n").map((line) => {
    const [file, gold, fights, turns, outcome] = line.split("\t");
    return { bytes: readFileSync(join(folder, file)), gold: Number(gold), fights: Number(fights), turns: Number(turns), outcome };
  });
}

async function send(game, name, server = board) {
  const response = await fetch(`${server.url}api/games?name=${encodeURIComponent(name)}`, { method: "POST", body: game.bytes });
  return { status: response.status, answer: await response.json() };
}

async function boardOfToday() {
  return (await fetch(`${board.url}api/board/${today}`)).json();
}

before(async () => {
  session = await startBrowser();
  scratch = mkdtempSync(join(tmpdir(), "vaultrun-page-board-"));
  if (noServer) return;
  board = await startBoardServer(join(scratch, "board.sqlite"), today);
  games = playDailyGames(8).filter((game) => game.outcome !== "not played").slice(0, 5);
  assert.equal(games.length, 5);
  for (const [game, name] of [[games[0], "Ann"], [games[1], hostileName], [games[2], sqlName]])
    assert.equal((await send(game, name)).status, 201, name);
});
after(async () => {
  board?.stop();
  await session.stop();
  rmSync(scratch, { recursive: true, force: true });
});

// A page of the board's server with the game started; dialogs (an alert a name could raise) kept.
async function openBoardPage(context = null, server = board) {
  const page = context ? await context.newPage() : await session.browser.newPage({ viewport: { width: 1280, height: 720 } });
  page.setDefaultTimeout(patienceMs);
  page.errors = [];
  page.dialogs = [];
  page.on("pageerror", (error) => page.errors.push(error));
  page.on("dialog", (dialog) => { page.dialogs.push(dialog.message()); dialog.dismiss(); });
  await page.goto(server.url);
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  await page.waitForSelector("#board-entries li");
  return page;
}

const entryTexts = (page) => page.$$eval("#board-entries button", (buttons) => buttons.map((button) => button.textContent));

// The page's game is broken off, and the page tells the board that the game that just ended was
// today's daily game, with these bytes.
async function endDailyGame(page, bytes) {
  await page.keyboard.press("Control+c");
  assert.equal(await waitForExit(page), 255);
  await tellDailyGame(page, bytes);
}

function tellDailyGame(page, bytes) {
  return page.evaluate(([day, recording]) => window.dispatchEvent(new CustomEvent("vaultrun-daily-game-ended",
    { detail: { day, recording: new Uint8Array(recording) } })), [today, Array.from(bytes)]);
}

test("served by vaultrun-server, today's board shows beside the screen in the board's order, names as text", { skip: noServer }, async () => {
  const page = await openBoardPage();
  assert.equal(await page.textContent("#board-title"), "Today's board");
  const entries = await boardOfToday();
  assert.equal(entries.length, 3);
  const shown = await entryTexts(page);
  assert.equal(shown.length, entries.length);
  entries.forEach((entry, n) => {
    assert.ok(shown[n].startsWith(`${entry.rank}. ${entry.name}: ${entry.gold} gold, `), `${shown[n]} for ${JSON.stringify(entry)}`);
    assert.ok(shown[n].endsWith(`, ${entry.turns} turns, ${entry.outcome}`), shown[n]);
  });
  assert.ok(shown.some((text) => text.includes(hostileName)) && shown.some((text) => text.includes(sqlName)));
  // The names are text: no element came of one, and no script ran.
  assert.equal(await page.$$eval("#board *", (found) => found.filter((node) => ["IMG", "SVG", "svg", "SCRIPT"].includes(node.tagName)).length), 0);
  // Each name isolated from the text around it, in a <bdi> of its own holding only its text.
  assert.deepEqual(await page.$$eval("#board-entries button", (buttons) => buttons.map((button) =>
    Array.from(button.children, (child) => [child.tagName, child.textContent, child.children.length]))),
  entries.map((entry) => [["BDI", entry.name, 0]]));
  assert.deepEqual(page.dialogs, []);
  assert.equal(await page.isVisible("#board-send-form"), false, "nothing to send before a daily game");
  assert.deepEqual(page.errors, []);
});

test("an entry's button replays its game in the page, to the end it had", { skip: noServer }, async () => {
  const page = await openBoardPage();
  const entries = await boardOfToday();
  const watched = entries.find((entry) => entry.name === hostileName);
  const game = games.find((played) => played.gold === watched.gold && played.turns === watched.turns);
  const buttons = await page.$$("#board-entries button");
  await buttons[entries.indexOf(watched)].click();
  await page.waitForFunction(() => document.getElementById("playing-note").textContent.startsWith("Replaying"));
  // The notes are text, the name in them isolated by its marks as a <bdi> would.
  assert.equal(await page.textContent("#playing-note"), `Replaying \u2068${hostileName}\u2069's game; q or Esc stops it.`);
  assert.equal(await waitForExit(page), game.outcome === "broke off" ? 255 : 0);
  assert.match(await page.textContent("#ending-text"), new RegExp(`^The replay of \u2068${hostileName.replace(/[()]/g, "\\$&")}\u2069's game is over: the player `));
  assert.deepEqual(page.dialogs, []);
  assert.deepEqual(page.errors, []);
});

test("after a daily game, Send to today's board sends it only when pressed, and the name is remembered", { skip: noServer }, async () => {
  const context = await session.browser.newContext({ viewport: { width: 1280, height: 720 } });
  const posted = [];
  const keys = [];
  context.on("request", (request) => {
    if (request.method() !== "POST") return;
    posted.push(request.url());
    keys.push(request.headers().authorization);
  });
  const page = await openBoardPage(context);
  await endDailyGame(page, games[3].bytes);
  assert.equal(await page.isVisible("#board-send-form"), true);
  assert.equal(await page.textContent("#board-send"), "Send to today's board");
  assert.equal(await page.inputValue("#board-name"), "", "no name remembered yet");
  // Typed as a player types it: the field's keys are its own, none goes to the game.
  await page.click("#board-name");
  await page.keyboard.type("Zoë <b>");
  assert.equal(await page.inputValue("#board-name"), "Zoë <b>");
  await page.waitForTimeout(500);
  assert.deepEqual(posted, [], "something was sent before the button was pressed");

  await page.click("#board-send");
  await page.waitForFunction(() => /^On the board of /.test(document.getElementById("board-send-note").textContent));
  const entry = (await boardOfToday()).find((known) => known.name === "Zoë <b>");
  assert.ok(entry, "the game is on the board under the name typed");
  assert.equal(entry.gold, games[3].gold);
  assert.equal(await page.textContent("#board-send-note"), `On the board of ${today} at rank ${entry.rank}: ${entry.gold} gold.`);
  assert.equal(posted.length, 1);
  // Sent with the key this board's page made, kept in the browser beside the name.
  const key = await page.evaluate(() => localStorage.getItem("vaultrun-board-key"));
  assert.match(key, /^[0-9a-f]{64}$/);
  assert.deepEqual(keys, [`Bearer ${key}`]);
  assert.equal(await page.isDisabled("#board-send"), true, "a game taken is sent once");
  await page.waitForFunction(() => Array.from(document.querySelectorAll("#board-entries button")).some((b) => b.textContent.includes("Zoë <b>")));

  // The next visit's daily game offers the name again; a new game withdraws the offer.
  await page.reload();
  await page.waitForSelector("#board-entries li");
  await endDailyGame(page, games[3].bytes);
  assert.equal(await page.inputValue("#board-name"), "Zoë <b>");
  await page.click("#play-again");
  await page.waitForFunction(() => document.getElementById("board-send-form").hidden);
  assert.deepEqual(page.errors, []);

  // Another browser has another key: the name is not its to take, and a copy is no new game.
  const other = await session.browser.newContext({ viewport: { width: 1280, height: 720 } });
  const elsewhere = await openBoardPage(other);
  for (const [bytes, name, words] of [[games[4].bytes, "Zoë <b>",
    "(403): this name is taken. Choose another name, or, if the name is yours, bring your key from where you played with it."],
    [games[3].bytes, "Copycat", "(409): this game is on the board already."]]) {
    await endDailyGame(elsewhere, bytes);
    await elsewhere.fill("#board-name", name);
    await elsewhere.click("#board-send");
    await elsewhere.waitForFunction(() => /^The board did not take/.test(document.getElementById("board-send-note").textContent));
    assert.equal(await elsewhere.textContent("#board-send-note"), `The board did not take the game ${words}`);
    await elsewhere.click("#play-again");
    await elsewhere.waitForFunction(() => window.vaultrun.exitCode === null && document.getElementById("ending").hidden);
  }
  // A name the board's rules refuse is told in the page, and nothing is sent.
  await endDailyGame(elsewhere, games[4].bytes);
  const sent = posted.length;
  for (const [name, words] of nameProblems) {
    await elsewhere.fill("#board-name", name);
    await elsewhere.click("#board-send");
    assert.equal(await elsewhere.textContent("#board-send-note"), words, JSON.stringify(name));
  }
  assert.equal(posted.length, sent, "a name refused in the page was sent");
  const otherKey = await elsewhere.evaluate(() => localStorage.getItem("vaultrun-board-key"));

  // The key travels: shown to copy in the first browser, brought to the other (written in capitals,
  // after a malformed one), it makes the name its there; the key it replaced is shown, not lost.
  await page.click("#board-key summary");
  await page.click("#board-key-show");
  assert.equal(await page.inputValue("#board-key-text"), key);
  await elsewhere.click("#board-key summary");
  for (const [given, said] of [[`${key}0`, /^A key is 64 hexadecimal digits/], [key.toUpperCase(), new RegExp(`^This key is yours here now\. The key it replaces was ${otherKey}`)]]) {
    await elsewhere.fill("#board-key-given", given);
    await elsewhere.click("#board-key-use");
    assert.match(await elsewhere.textContent("#board-key-note"), said);
  }
  assert.equal(await elsewhere.evaluate(() => localStorage.getItem("vaultrun-board-key")), key);
  await elsewhere.fill("#board-name", "Zoë <b>");
  await elsewhere.click("#board-send");
  await elsewhere.waitForFunction(() => /^(On the board of|The board did not take)/.test(document.getElementById("board-send-note").textContent));
  assert.match(await elsewhere.textContent("#board-send-note"), /^On the board of /, "the name taken with the key brought");
  assert.match(otherKey, /^[0-9a-f]{64}$/);
  assert.notEqual(otherKey, key);
  assert.deepEqual(elsewhere.errors, []);

  // A board that names another origin as its own says where the key that holds a name was made.
  const moved = await session.browser.newContext({ viewport: { width: 1280, height: 720 } });
  await moved.route("**/api/health", (route) => route.fulfill({ json: { status: "ok", origin: "https://board.example.org" } }));
  const behindProxy = await openBoardPage(moved);
  await behindProxy.click("#board-key summary");
  assert.match(await behindProxy.textContent("#board-key-elsewhere"), /^This board's own address is https:\/\/board\.example\.org: /);
  await moved.close();
  await other.close();
  await context.close();
});

// In a browser that keeps no site data, where the page's storage refuses every call.
test("a game on a link of today's dungeon, its dice the clock's, is refused in the board's words", { skip: noServer }, async () => {
  const levels = join(scratch, "today-level");
  execFileSync(levelTool, ["generate", "--seed", today.replaceAll("-", ""), levels]);
  const link = execFileSync(levelTool, ["link", levels, "--base", board.url], { encoding: "utf8" }).trim();
  const context = await session.browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.addInitScript(() => {
    for (const call of ["getItem", "setItem"]) Storage.prototype[call] = () => { throw new DOMException("refused", "SecurityError"); };
  });
  const page = await openBoardPage(context);
  // The player types ahead: x, x and n the moment the page says the linked dungeon plays, while the
  // game it replaces is still being given up. They wait for the new game's screens, as typed keys
  // wait in the keyboard buffer.
  await page.evaluate(() => {
    const note = document.getElementById("level-note");
    new MutationObserver((_, observer) => {
      if (note.textContent !== "Playing the linked dungeon.") return;
      observer.disconnect();
      for (const key of "xxn") document.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
    }).observe(note, { childList: true, characterData: true, subtree: true });
  });
  await page.goto(link);
  await waitForText(page, /Hit Pts:/);
  await page.keyboard.type("q");
  assert.equal(await waitForExit(page), 0);
  const played = await page.evaluate(() => Array.from(window.Module.FS.readFile("/recordings/played.vrr")));
  await tellDailyGame(page, played);

  // The names the board refuses are refused in the page before sending (the test above).
  const refusals = [
    ["Bo", /^The board did not take the game \(422\): its dice seed \d+ is not that of today's daily dungeon \(\d+\)/],
  ];
  for (const [name, words] of refusals) {
    await page.fill("#board-name", name);
    await page.click("#board-send");
    await page.waitForFunction(() => /^The board did not take/.test(document.getElementById("board-send-note").textContent));
    assert.match(await page.textContent("#board-send-note"), words, JSON.stringify(name));
    assert.equal(await page.isDisabled("#board-send"), false, "a game refused may be sent again");
    await page.evaluate(() => { document.getElementById("board-send-note").textContent = ""; });
  }
  // The four games the tests before sent, and the one a key brought to another browser sent.
  assert.equal((await boardOfToday()).length, 5, "nothing refused is on the board");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("today's dungeon played in the page by its link is offered to the board by itself, and taken as its replay shows it", { skip: noServer }, async () => {
  const page = await openBoardPage();
  await startedBy(page, () => page.goto(`${board.url}#daily`));
  await page.waitForSelector("#board-entries li");
  await page.locator("#screen").focus();
  await pastOpening(page);
  await waitForText(page, /Hit Pts: 10/);
  await page.keyboard.press("q");
  assert.equal(await waitForExit(page), 0);
  assert.equal(await page.isVisible("#board-send-form"), true, "the day's game is offered without being told by hand");
  await page.fill("#board-name", "Linked");
  await page.click("#board-send");
  await page.waitForFunction(() => /^On the board of /.test(document.getElementById("board-send-note").textContent));
  const entry = (await boardOfToday()).find((known) => known.name === "Linked");
  assert.ok(entry, "the page's own daily game is on the board");
  assert.deepEqual([entry.gold, entry.fights, entry.outcome], [100, 0, "quit"]);
  // A replay of a daily game is no game of the player's to send.
  await page.click("#board-entries button");
  await page.waitForFunction(() => document.getElementById("playing-note").textContent.startsWith("Replaying"));
  await page.waitForFunction(() => !document.getElementById("ending").hidden);
  assert.equal(await page.isVisible("#board-send-form"), false, "a replay is offered for sending");
  assert.deepEqual(page.errors, []);
});

test("a board of more than a hundred games shows a hundred, and More the rest", { skip: noServer }, async () => {
  const busy = await startBoardServer(join(scratch, "busy.sqlite"), today, "--rate", "0", "--games-a-day", "0");  // all from one address
  try {
    // Games of a few seconds may be played alike, and one played alike is a copy (409), not kept.
    const many = playDailyGames(130, 6).filter((game) => game.outcome !== "not played");
    let taken = 0;
    for (const [n, game] of many.entries()) {
      if (taken === 101) break;
      const { status, answer } = await send(game, `Player ${n + 1}`, busy);
      assert.ok(status === 201 || status === 409, `game ${n}: ${status} ${answer.error}`);
      if (status === 201) taken += 1;
    }
    assert.equal(taken, 101);
    const page = await openBoardPage(null, busy);
    assert.equal((await entryTexts(page)).length, 100);
    assert.equal(await page.isVisible("#board-more"), true);
    await page.click("#board-more");
    await page.waitForFunction(() => document.querySelectorAll("#board-entries button").length > 100);
    const shown = await entryTexts(page);
    assert.equal(shown.length, 101);
    assert.deepEqual(shown.map((text) => Number(/^(\d+)\. /.exec(text)[1])), Array.from({ length: 101 }, (_, n) => n + 1));
    assert.equal(await page.isVisible("#board-more"), false, "the last page was not full");
    assert.deepEqual(page.errors, []);
  } finally {
    busy.stop();
  }
});

// Hosts that keep no board: the static server (404), one that answers every path with its page,
// and a board whose database does not answer.
const noBoards = [
  ["a static host", null],
  ["a host that answers every path with its page", { status: 200, contentType: "text/html", body: "<!doctype html><p>Vault Run</p>" }],
  ["a board whose database is gone", { status: 503, contentType: "application/json", body: '{"error":"the board\'s database does not answer"}' }],
];

test("where no board answers api/health, neither the board nor the sending shows", async () => {
  for (const [host, health] of noBoards) {
    const page = await session.browser.newPage();
    page.setDefaultTimeout(patienceMs);
    const asked = [];
    page.on("request", (request) => { if (request.url().includes("/api/")) asked.push(new URL(request.url()).pathname); });
    if (health) await page.route("**/api/health", (route) => route.fulfill(health));
    const answered = page.waitForResponse((response) => response.url().endsWith("/api/health"));
    await page.goto(session.url);
    await answered;
    await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
    await endDailyGame(page, new TextEncoder().encode("any recording: nothing is sent"));
    await page.waitForTimeout(300);
    assert.equal(await page.isVisible("#board"), false, host);
    assert.equal(await page.isVisible("#board-send-form"), false, host);
    assert.deepEqual(asked, ["/api/health"], host);
    await page.close();
  }
});

// A game sent live, piece by piece as it was played, is marked so on the board and on its player's
// page; a game sent whole beside it is not.
test("a game played live shows as played live on the board and the player's page", { skip: noServer }, async () => {
  const server = await startBoardServer(join(scratch, "live.sqlite"), today);
  try {
    const bytes = games[3].bytes;
    const header = bytes.indexOf(10, bytes.indexOf(10) + 1) + 1;
    const started = await fetch(`${server.url}api/live?name=Lee`, { method: "POST", body: bytes.subarray(0, header) });
    assert.equal(started.status, 201);
    const { id, token } = await started.json();
    const ended = await fetch(`${server.url}api/live/${id}?offset=${header}`,
      { method: "POST", body: bytes.subarray(header), headers: { "Live-Token": token } });
    assert.equal((await ended.json()).end.state, "taken");
    assert.equal((await send(games[4], "Kim", server)).status, 201);
    const page = await openBoardPage(null, server);
    const shown = await entryTexts(page);
    assert.equal(shown.length, 2);
    assert.deepEqual(shown.map((text) => [text.split(":")[0].replace(/^\d+\. /, ""), text.endsWith(", played live")]).sort(),
      [["Kim", false], ["Lee", true]]);
    await page.goto(`${server.url}#player=Lee`);
    await page.waitForSelector("#player-recent li");
    assert.ok((await page.textContent("#player-recent li")).endsWith(", played live"));
    await page.close();
  } finally {
    server.stop();
  }
});
