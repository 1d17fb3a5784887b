// Live games in the page, served by the real vaultrun-server on loopback: a daily game sent live
// piece by piece (as the terminal's --board sends it), watched with #watch=ID after the question
// that guards today's dungeon, ending on the screen its own replay ends on and with its rank once
// its end is taken; the lobby #live; and the choice to play live, off until turned on and
// remembered, with which a game played in the page is on the board's lobby as it is played.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { differences, levelTool, pageScreen, patienceMs, serverBinary, site, startBoardServer, startBrowser, waitForExit } from "./support.mjs";

const binaries = dirname(levelTool);
const noServer = !existsSync(serverBinary) && !process.env.CI && "vaultrun-server is not built here";
const today = new Date().toISOString().slice(0, 10);

let session;
let board;
let scratch;
let game;   // a daily game that ends with the quit key: its file and bytes

// The game's first two lines as its first piece, then the rest but its end line: open on the board.
async function startLive(bytes, name) {
  const text = Buffer.from(bytes);
  const first = text.subarray(0, text.indexOf(10, text.indexOf(10) + 1) + 1);
  const end = text.lastIndexOf("end ");
  const started = await (await fetch(`${board.url}api/live?name=${name}`, { method: "POST", body: first })).json();
  const piece = await fetch(`${board.url}api/live/${started.id}?offset=${first.length}`,
    { method: "POST", body: text.subarray(first.length, end), headers: { "Live-Token": started.token } });
  assert.equal(piece.status, 200);
  return { ...started, end: () => fetch(`${board.url}api/live/${started.id}?offset=${end}`,
    { method: "POST", body: text.subarray(end), headers: { "Live-Token": started.token } }) };
}

// A page of the board's server; a game started on it, unless the link opens a view that starts none.
async function openBoardPage(fragment = "", startsGame = true) {
  const page = await session.browser.newPage({ viewport: { width: 1280, height: 720 } });
  page.setDefaultTimeout(patienceMs);
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error));
  await page.goto(`${board.url}${fragment}`);
  if (startsGame) await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  return page;
}

before(async () => {
  session = await startBrowser();
  scratch = mkdtempSync(join(tmpdir(), "vaultrun-page-live-"));
  if (noServer) return;
  board = await startBoardServer(join(scratch, "board.sqlite"), today);
  const folder = join(scratch, "games");
  execFileSync(join(binaries, "daily_games"), [today, "6", folder, "20"], { timeout: 120000 });
  const quit = readFileSync(join(folder, "games.tsv"), "utf8").trim().split("\n").map((line) => line.split("\t"))
    .find(([, , , , outcome]) => outcome === "quit");
  game = { path: join(folder, quit[0]), bytes: readFileSync(join(folder, quit[0])) };
});
after(async () => {
  board?.stop();
  await session.stop();
  rmSync(scratch, { recursive: true, force: true });
});

test("a live game watched with #watch= after the question ends on its replay's last screen, with its rank", { skip: noServer }, async () => {
  // The screen the game's own replay ends on.
  const replayed = await openBoardPage();
  await replayed.setInputFiles("#recording-file", game.path);
  assert.equal(await waitForExit(replayed), 0);
  const wanted = await pageScreen(replayed);
  await replayed.close();

  const live = await startLive(game.bytes, "Ann");
  const page = await openBoardPage(`#watch=${live.id}`, false);
  await page.waitForSelector("#live-watch:not([hidden])");
  assert.match(await page.textContent("#live-watch"), /Watching shows today's dungeon\. Play yours first\?/);
  assert.equal(await page.textContent("#live-watch-play"), "Play");
  await page.click("#live-watch-anyway");
  assert.equal(await waitForExit(page), 0);
  assert.deepEqual(differences(wanted, await pageScreen(page)), []);
  await live.end();
  await page.waitForFunction((day) => document.getElementById("live-watch-note").textContent === `Ranked 1 on the board of ${day}.`, today);
  const boardOfToday = await (await fetch(`${board.url}api/board/${today}`)).json();
  assert.ok(boardOfToday.some((entry) => entry.name === "Ann" && entry.live === true), JSON.stringify(boardOfToday));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("#live lists the games being played, each a link that watches it", { skip: noServer }, async () => {
  const live = await startLive(game.bytes, "Bo");
  const page = await openBoardPage("#live", false);
  await page.waitForSelector("#live-games a");
  const links = await page.$$eval("#live-games a", (all) => all.map((link) => [link.textContent, link.getAttribute("href")]));
  assert.ok(links.some(([text, href]) => text.startsWith("Bo: day ") && href === `#watch=${live.id}`), JSON.stringify(links));
  await live.end();
  await page.close();
});

test("the choice to play live is off until turned on, and then a game played is on the lobby as it goes", { skip: noServer }, async () => {
  const page = await openBoardPage();
  await page.waitForSelector("#live-choice:not([hidden])");
  assert.equal(await page.isChecked("#live-on"), false);
  await page.fill("#live-name", "Cy");
  await page.check("#live-on");
  await page.dispatchEvent("#live-name", "change");
  await page.reload();
  await page.waitForSelector("#live-choice:not([hidden])");
  assert.equal(await page.isChecked("#live-on"), true, "the choice is remembered");
  assert.equal(await page.inputValue("#live-name"), "Cy", "the name is remembered");
  await page.evaluate(() => { location.hash = "#daily"; });
  await page.waitForFunction(() => /Live: others can watch/.test(document.getElementById("live-note").textContent));
  const lobby = await (await fetch(`${board.url}api/live`)).json();
  assert.ok(lobby.some((entry) => entry.name === "Cy"), JSON.stringify(lobby));
  assert.deepEqual(page.errors, []);
  await page.close();
});
