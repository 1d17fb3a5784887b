// Recordings in the page: a game played there and saved replays in the native game to the same
// last screen and exit code; a recording made by the native game replays in the page at its pace
// to the same last screen, the player's keys kept from it; a damaged one is refused in the
// terminal's words and plays nothing; q stops a replay, and the next game is the player's own.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { dropFile, frames, loadLevel, nativeGame, openGame, pastOpening, startBrowser, startTmux, waitForExit,
  waitForPane, waitForText, watcherLevel } from "./support.mjs";

// The hero's first blow of a fight is told; its number of hits comes from the dice.
const firstBlowTold = /You (hit \d+ times?|wildly swing and miss)\.\.\./;

let session;
let tmux;
let noLevels;  // a replay needs no level files of its own
let recorded;  // the native game's recording of a fight, its last screen and how long it took

before(async () => {
  session = await startBrowser();
  tmux = startTmux();
  noLevels = join(tmux.folder, "no-levels");
  mkdirSync(noLevels);
  recorded = await recordNativeFight();
});
after(async () => {
  await session.stop();
  tmux.stop();
});

// The watcher's monster comes and fights; Ctrl-C breaks off once the first blow is told.
async function recordNativeFight() {
  const started = Date.now();
  tmux.play("recorded", ["--record", "fight.vrr"], watcherLevel);
  tmux.keys("recorded", "x", "x");
  await tmux.waitForText("recorded", /Do you need instructions\?/);
  tmux.keys("recorded", "n");
  await tmux.waitForText("recorded", firstBlowTold);
  tmux.keys("recorded", "C-c");
  assert.equal(await tmux.exitCode("recorded"), 255);
  return { path: join(tmux.folder, "fight.vrr"), pane: tmux.cells("recorded"), ms: Date.now() - started };
}

test("a game played in the page and saved replays in the terminal to the same last screen and exit code", async () => {
  const page = await openGame(session);
  await loadLevel(page, watcherLevel);
  await pastOpening(page);
  await waitForText(page, firstBlowTold);
  await page.keyboard.press("Control+c");
  assert.equal(await waitForExit(page), 255);

  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-recording")]);
  assert.match(download.suggestedFilename(), /^vaultrun-[-0-9]+\.vrr$/);
  await download.saveAs(join(tmux.folder, "page.vrr"));
  tmux.play("page-replayed", ["--replay", "page.vrr", "--speed", "8"], noLevels);
  assert.equal(await tmux.exitCode("page-replayed"), 255);
  await waitForPane(page, tmux.cells("page-replayed"), "the last screen of its replay in the terminal");
  assert.deepEqual(page.errors, []);
});

test("a recording made in the terminal, dropped on the page, replays at its pace to the same last screen", async (t) => {
  const page = await openGame(session);
  const started = Date.now();
  await dropFile(page, "fight.vrr", readFileSync(recorded.path));
  await waitForText(page, /Hit Pts:/);
  assert.equal(await page.textContent("#playing-note"), "Replaying fight.vrr; q or Esc stops it.");
  assert.ok(await page.isVisible("#playing-note"), "the replay's note is in view");
  // The hero would walk away from the monster, and the fight would not come.
  await page.keyboard.type("2222");
  assert.equal(await waitForExit(page), 255);
  const took = Date.now() - started;
  await waitForPane(page, recorded.pane, "the last screen of the recorded game");
  assert.match(await page.textContent("#ending-text"), /^The replay of fight\.vrr is over: the player broke off with Ctrl-C, with \d+ gold and (1 fight|\d+ fights) won\.$/);
  assert.equal(await page.isVisible("#save-recording"), false, "a replay is no game of the player's to save");
  // Each opening screen shows for a second in a replay, where the keys were typed ahead in the game.
  assert.ok(took > recorded.ms * 0.8, `the replay took ${took} ms, the recorded game ${recorded.ms} ms`);
  t.diagnostic(`the recorded game took ${recorded.ms} ms in the terminal, its replay ${took} ms in the page`);
  assert.deepEqual(page.errors, []);
});

// Each damage applied to the recorded game's text (read as bytes, one character each).
const damages = [
  ["key-changed", (text) => text.replace(/^(key \d+ )110 /m, "$1121 ")],
  ["level-byte-changed", (text) => text.replace("99 ", "98 ")],
  ["cut-in-a-line", (text) => text.slice(0, -4)],
  ["later-format", (text) => text.replace("vaultrun-recording 1", "vaultrun-recording 2")],
  ["not-a-recording", () => "1 1 1 1\r\n"],
];

test("a damaged recording is refused with the terminal's line; the game under way goes on", async () => {
  const good = readFileSync(recorded.path, "latin1");
  const page = await openGame(session);
  for (const [name, damage] of damages) {
    const file = `${name}.vrr`;
    const damaged = damage(good);
    assert.notEqual(damaged, good, name);
    writeFileSync(join(tmux.folder, file), damaged, "latin1");
    const terminal = spawnSync(nativeGame, ["--replay", file], { cwd: tmux.folder, encoding: "utf8" });
    assert.equal(terminal.status, 65, name);
    assert.match(terminal.stderr, new RegExp(`^vaultrun: ${file}: .+\\n$`));

    await dropFile(page, file, Buffer.from(damaged, "latin1"));
    await page.waitForFunction((shown) => document.getElementById("recording-note").textContent.startsWith(shown), file);
    assert.equal(await page.textContent("#recording-note"), terminal.stderr.replace(/^vaultrun: /, "").trimEnd(), name);
  }
  // The game under way is the one the page started, still going, and no replay.
  const framesSoFar = await frames(page);
  await page.waitForFunction((before) => window.vaultrun.frames > before, framesSoFar);
  await page.keyboard.press("Control+c");
  assert.equal(await waitForExit(page), 255);
  assert.equal(await page.textContent("#ending-text"), "Broken off with Ctrl-C.");
  assert.deepEqual(page.errors, []);
});

test("q stops a replay picked with the file input, other keys do not; then the player's own game", async () => {
  const page = await openGame(session);
  await page.setInputFiles("#recording-file", recorded.path);
  await waitForText(page, /Hit Pts:/);
  await page.keyboard.type("x6");
  await page.keyboard.press("Enter");
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.vaultrun.exitCode), null, "a key other than q stopped the replay");
  await page.keyboard.press("q");
  assert.equal(await waitForExit(page), 0);
  assert.equal(await page.textContent("#ending-text"), "You stopped the replay of fight.vrr.");

  // Ctrl-C reaches the next game: it is the player's own, with its recording to save.
  await page.click("#play-again");
  await page.waitForFunction(() => window.vaultrun.frames > 0);
  await page.keyboard.press("Control+c");
  assert.equal(await waitForExit(page), 255);
  assert.equal(await page.textContent("#ending-text"), "Broken off with Ctrl-C.");
  assert.equal(await page.isVisible("#save-recording"), true);
  assert.deepEqual(page.errors, []);
});
