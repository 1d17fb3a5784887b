// The board's views by their links, served by the real vaultrun-server on loopback (a scratch
// SQLite database; daily games of four days running, played on the scripted console and sent to a
// server whose day is moved, then read by a server of today): a day's board with the days beside
// it and how many played, each name a link to its player's page; a player's page with streaks
// and games to watch; both opened on a fresh profile without playing, by mouse and by keyboard,
// readable by axe-core and fitting the window (each using the room the screen would, no box past
// its edges) at 1280 x 800 and on an upright phone of 390 px; the page left open moving
// to the new day at midnight UTC; and the feed named in the page's head.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { boxesOutside, levelTool, patienceMs, serverBinary, site, startBoardServer, startBrowser, waitForExit } from "./support.mjs";
import { axeViolations } from "./axe.mjs";

const binaries = dirname(levelTool);
const noServer = !existsSync(serverBinary) && !process.env.CI &&
  "vaultrun-server is not built here (it needs libboost-dev, libsqlite3-dev, libpq-dev, libssl-dev and libsystemd-dev)";
const hostileName = "<img src=x onerror=alert(1)>".slice(0, 24);
const rightToLeft = "שלום";
const dayOffset = (days) => new Date(Date.now() + days * 86400000).toISOString().slice(0, 10);
const today = dayOffset(0);
const yesterday = dayOffset(-1);
const played = [dayOffset(-3), dayOffset(-2), yesterday, today];
const upright = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };

let session;
let board;
let scratch;

function dailyGames(day, count) {
  const folder = join(scratch, `games-${day}`);
  execFileSync(join(binaries, "daily_games"), [day, String(count), folder, "8"], { timeout: 120000 });
  return readFileSync(join(folder, "games.tsv"), "utf8").trim().split("\n")
    .map((line) => line.split("\t"))
    .filter(([, , , , outcome]) => outcome !== "not played")
    .map(([file]) => readFileSync(join(folder, file)));
}

async function send(server, bytes, name) {
  const response = await fetch(`${server.url}api/games?name=${encodeURIComponent(name)}`, { method: "POST", body: bytes });
  assert.equal(response.status, 201, `${name}: ${await response.text()}`);
}

before(async () => {
  session = await startBrowser();
  scratch = mkdtempSync(join(tmpdir(), "vaultrun-page-history-"));
  if (noServer) return;
  const database = join(scratch, "board.sqlite");
  // A server takes today's and yesterday's games, so the older days go to one of two days ago.
  const earlier = await startBoardServer(database, played[1], "--rate", "0");
  for (const day of played.slice(0, 2)) for (const [n, bytes] of dailyGames(day, 4).slice(0, 2).entries()) await send(earlier, bytes, ["Ann", rightToLeft][n]);
  await earlier.stop();
  board = await startBoardServer(database, today, "--rate", "0");
  for (const day of played.slice(2)) {
    const games = dailyGames(day, 6).slice(0, 3);
    for (const [n, bytes] of games.entries()) await send(board, bytes, ["Ann", hostileName, "Bo"][n]);
  }
});
after(async () => {
  await board?.stop();
  await session.stop();
  rmSync(scratch, { recursive: true, force: true });
});

// A fresh profile's page opened straight on a link; dialogs (an alert a name could raise) kept.
async function openLink(fragment, settings = { viewport: { width: 1280, height: 800 } }) {
  const context = await session.browser.newContext(settings);
  const page = await context.newPage();
  page.setDefaultTimeout(patienceMs);
  page.errors = [];
  page.dialogs = [];
  page.on("pageerror", (error) => page.errors.push(error));
  page.on("dialog", (dialog) => { page.dialogs.push(dialog.message()); dialog.dismiss(); });
  await page.goto(`${board.url}${fragment}`);
  return page;
}

const boardOf = async (day) => (await fetch(`${board.url}api/board/${day}`)).json();
const entryTexts = (page) => page.$$eval("#board-entries button", (buttons) => buttons.map((button) => button.textContent));
const noGame = (page) => page.evaluate(() => window.vaultrun.frames === 0 && window.vaultrun.exitCode === null);

// Nothing a name holds became an element, and every name is isolated in a bdi of its own.
async function assertNamesAsText(page, view) {
  assert.equal(await page.$$eval(`${view} *`, (found) => found.filter((node) => ["IMG", "SCRIPT", "svg"].includes(node.tagName)).length), 0);
  assert.deepEqual(page.dialogs, []);
}

test("#board=DAY shows that day's board without a game, the days beside it one press away, how many played", { skip: noServer }, async () => {
  const page = await openLink(`#board=${yesterday}`);
  await page.waitForFunction((day) => document.getElementById("board-title").textContent === `The board of ${day}` &&
    document.querySelectorAll("#board-entries li").length > 0, yesterday);
  const entries = await boardOf(yesterday);
  assert.deepEqual((await entryTexts(page)).map((text) => text.split(":")[0]), entries.map((entry) => `${entry.rank}. ${entry.name}`));
  await page.waitForFunction(() => document.getElementById("board-played").textContent !== "");
  assert.equal(await page.textContent("#board-played"), "3 players played this day: 3 games.");
  assert.deepEqual(await page.$$eval("#board-entries .player-link", (links) => links.map((link) => [link.getAttribute("href"), link.querySelector("bdi").textContent])),
    entries.map((entry) => [`#player=${encodeURIComponent(entry.name)}`, entry.name]));
  await assertNamesAsText(page, "#board");
  assert.equal(await page.getAttribute("#board-previous", "href"), `#board=${played[1]}`);
  // By keyboard alone: the link to the next day, then Enter.
  await page.locator("#board-next").focus();
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("board-title").textContent === "Today's board");
  assert.equal(await page.isVisible("#board-next"), false, "no day after today");
  await page.click("#board-previous");
  await page.waitForFunction((day) => document.getElementById("board-title").textContent === `The board of ${day}`, yesterday);
  assert.equal(await noGame(page), true, "a game was started for someone who only looks");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a name on the board opens its player's page: streaks, days, the best game and recent ones, each to watch", { skip: noServer }, async () => {
  const page = await openLink("#board");
  await page.waitForSelector("#board-entries .player-link");
  await page.getByRole("link", { name: "Games of Ann" }).click();
  await page.waitForFunction(() => !document.getElementById("player-games").hidden);
  assert.equal(await page.textContent("#player-title"), "The games of Ann");
  assert.deepEqual(await page.$$eval("#player-figures li", (items) => items.map((item) => item.textContent)),
    ["Streak: 4 days running", "Longest streak: 4 days", "Days played: 4", "Games on the board: 4"]);
  const record = await (await fetch(`${board.url}api/players?name=Ann`)).json();
  const recent = await page.$$eval("#player-recent button", (buttons) => buttons.map((button) => button.textContent));
  assert.deepEqual(recent.map((text) => text.split(":")[0]), [...played].reverse());
  assert.ok(recent[0].startsWith(`${today}: rank ${record.recent[0].rank}, ${record.recent[0].gold} gold, `), recent[0]);
  assert.ok((await page.textContent("#player-best button")).startsWith(`${record.best.day}: rank ${record.best.rank}, ${record.best.gold} gold`));
  assert.equal(await noGame(page), true);
  await page.locator("#player-recent button").first().click();
  await page.waitForFunction(() => document.getElementById("playing-note").textContent.startsWith("Replaying"));
  assert.equal(await page.textContent("#playing-note"), "Replaying \u2068Ann\u2069's game; q or Esc stops it.");
  await waitForExit(page);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("#player=NAME by its link: names of markup and of right-to-left text as text, and an unknown or bad name told", { skip: noServer }, async () => {
  for (const [name, title] of [[hostileName, `The games of ${hostileName}`], [rightToLeft, `The games of ${rightToLeft}`]]) {
    const page = await openLink(`#player=${encodeURIComponent(name)}`);
    await page.waitForFunction(() => !document.getElementById("player-games").hidden);
    assert.equal(await page.textContent("#player-title"), title);
    assert.equal(await page.$eval("#player-title bdi", (bdi) => bdi.textContent), name);
    await assertNamesAsText(page, "#player");
    assert.equal(await noGame(page), true);
    await page.context().close();
  }
  for (const [fragment, note] of [["#player=Nobody", "No games on the board under this name."],
    [`#player=${"x".repeat(25)}`, "That is no name a player can have on the board."],
    ["#player=%E0%A4%A", "That is no name a player can have on the board."]]) {
    const page = await openLink(fragment);
    await page.waitForFunction((text) => document.getElementById("player-note").textContent === text, note);
    assert.equal(await page.isVisible("#player-games"), false);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test("both views fit an upright phone of 390 px, and axe finds no violation there or at 1280 x 800", { skip: noServer }, async () => {
  const found = [];
  for (const [screen, settings] of [["1280 x 800", { viewport: { width: 1280, height: 800 } }], ["390 x 844", upright]]) {
    for (const [fragment, shown] of [[`#board=${yesterday}`, "#board-entries li"], ["#player=Ann", "#player-recent li"]]) {
      const page = await openLink(fragment, settings);
      await page.waitForSelector(shown);
      await page.waitForFunction(() => document.getElementById("board-played").textContent !== "");
      assert.deepEqual(await boxesOutside(page), [], `${fragment} at ${screen}`);
      // With no game, the view has the screen's room, not a column beside an empty one.
      const width = await page.$eval(fragment.startsWith("#board") ? "#board" : "#player", (view) => view.getBoundingClientRect().width);
      assert.ok(width >= Math.min(600, settings.viewport.width - 20), `${fragment} at ${screen}: ${width} px wide`);
      found.push(...(await axeViolations(page)).map((violation) => `${fragment} at ${screen}: ${violation}`));
      await page.context().close();
    }
  }
  assert.deepEqual(found, []);
});

test("a day no one played, a day to come and no day at all each say so, in one note", { skip: noServer }, async () => {
  const longAgo = dayOffset(-30);
  const tomorrow = dayOffset(1);
  for (const [fragment, title, note, previous] of [
    [`#board=${longAgo}`, `The board of ${longAgo}`, "No one played this day.", true],
    [`#board=${tomorrow}`, `The board of ${tomorrow}`, `${tomorrow} is still to come: its board opens that day (UTC).`, true],
    ["#board=2027-13-45", "No such day", "“2027-13-45” is no day: a board's day is written YYYY-MM-DD.", false]]) {
    const page = await openLink(fragment);
    await page.waitForFunction((text) => document.getElementById("board-note").textContent === text, note);
    await page.waitForTimeout(300);
    assert.equal(await page.textContent("#board-title"), title, fragment);
    assert.equal(await page.textContent("#board-played"), "", `${fragment}: a second note`);
    assert.equal(await page.$$eval("#board-entries li", (items) => items.length), 0, fragment);
    assert.equal(await page.isVisible("#board-previous"), previous, fragment);
    assert.equal(await page.isVisible("#board-next"), true, fragment);
    assert.ok(await noGame(page), fragment);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test("left open on today's board, the page moves to the new day's at midnight UTC by itself", { skip: noServer }, async () => {
  const context = await session.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(patienceMs);
  await page.clock.install({ time: new Date(`${today}T23:59:50Z`) });
  await page.goto(`${board.url}#board`);
  await page.waitForSelector("#board-entries li");
  assert.equal(await page.textContent("#board-title"), "Today's board");
  await page.clock.runFor(15000);
  const tomorrow = dayOffset(1);
  await page.waitForFunction((day) => document.getElementById("board-previous").getAttribute("href") === `#board=${day}`, today);
  assert.equal(await page.textContent("#board-title"), "Today's board");
  await page.waitForFunction(() => document.getElementById("board-note").textContent === "No games on this board yet.");
  assert.equal(await page.evaluate(() => location.hash), `#board=${tomorrow}`);
  await context.close();
});

test("the page's head names the board's feed, an Atom feed the server answers", { skip: noServer }, async () => {
  const page = await openLink("");
  const href = await page.$eval('link[rel="alternate"][type="application/atom+xml"]', (link) => link.href);
  assert.equal(href, `${board.url}api/feed.atom`);
  const response = await fetch(href);
  assert.equal(response.headers.get("content-type"), "application/atom+xml");
  const feed = await response.text();
  assert.ok(feed.includes(`<id>tag:127.0.0.1,${played[1]}:board</id>`) && feed.includes(`href="../index.html#board=${played[0]}"`), feed);
  await page.context().close();
});
