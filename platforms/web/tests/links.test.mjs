// Links: a recording made by the native game, linked by vaultrun-level, replays in the page to the
// same last screen and exit code as `vaultrun --replay`; a level's link plays it, and so does one
// of the older form without its check; the page's own links of a game and of a dungeon open as
// those do, and so do links put in the address of a page already open; a damaged or cut link, or
// a level's whose files are not those of its check, is refused and nothing plays. And the encoder
// of vaultrun-level, unpacked by node's zlib, gives back every file, with the page's own check.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { constants, inflateRawSync } from "node:zlib";
import { levelCheck } from "../page/link_packing.js";
import { intoPlay, levelTool, nativeGame, openGame, pageScreen, patienceMs, roomLevel, shippedLevel, startBrowser,
  startTmux, waitForExit, waitForPane } from "./support.mjs";

let session;
let tmux;
let recorded;  // the native game's recording, and the last screen and exit code of its replay there

before(async () => {
  session = await startBrowser();
  tmux = startTmux();
  recorded = await recordAndReplayNatively();
});
after(async () => {
  await session.stop();
  tmux.stop();
});

async function recordAndReplayNatively() {
  tmux.play("recorded", ["--record", "game.vrr"], roomLevel);
  tmux.keys("recorded", "x", "x");
  await tmux.waitForText("recorded", /Do you need instructions\?/);
  tmux.keys("recorded", "n");
  await tmux.waitForText("recorded", /Hit Pts:/);
  tmux.keys("recorded", "6", "2", "q");
  assert.equal(await tmux.exitCode("recorded"), 0);
  const noLevels = join(tmux.folder, "no-levels");
  mkdirSync(noLevels);
  tmux.play("replayed", ["--replay", "game.vrr", "--speed", "8"], noLevels);
  return { path: join(tmux.folder, "game.vrr"), exitCode: await tmux.exitCode("replayed"), pane: tmux.cells("replayed") };
}

const link = (what) => execFileSync(levelTool, ["link", what, "--base", session.url], { encoding: "utf8" }).trim();

// The link a button of the page makes, once it has shown it.
async function copiedLink(page, button, field) {
  await page.click(button);
  await page.waitForFunction((id) => document.getElementById(id).value !== "", field.slice(1));
  return page.inputValue(field);
}

async function openLink(address) {
  const page = await session.browser.newPage({ viewport: { width: 1280, height: 720 } });
  page.setDefaultTimeout(patienceMs);
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error));
  await page.goto(address);
  return page;
}

test("a native recording's link from vaultrun-level replays to the same last screen and exit code", async () => {
  const address = link(recorded.path);
  assert.match(address, /#replay=[A-Za-z0-9_-]+$/);
  const page = await openLink(address);
  assert.equal(await waitForExit(page), recorded.exitCode);
  await waitForPane(page, recorded.pane, "the last screen of vaultrun --replay");
  assert.match(await page.textContent("#ending-text"), /^The replay of the linked game is over: the player quit with 100 gold and 0 fights won\.$/);
  assert.deepEqual(page.errors, []);
});

test("a level's link plays it; the page's link of that dungeon plays it too", async () => {
  const page = await openLink(link(roomLevel));
  await page.waitForFunction(() => window.vaultrun.frames > 0);
  await intoPlay(page, roomLevel);
  const own = await copiedLink(page, "#copy-level-link", "#level-link");
  assert.match(own, /#level=[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[0-9a-f]{8}$/);
  const again = await openLink(own);
  await again.waitForFunction(() => window.vaultrun.frames > 0);
  await intoPlay(again, roomLevel);
  assert.deepEqual([...page.errors, ...again.errors], []);
});

test("a level's link of the form before the check still plays it", async () => {
  const older = link(roomLevel).replace(/\.[0-9a-f]{8}$/, "");
  assert.match(older, /#level=[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+$/);
  const page = await openLink(older);
  await page.waitForFunction(() => window.vaultrun.frames > 0);
  await intoPlay(page, roomLevel);
  assert.deepEqual(page.errors, []);
});

test("a level's link and a game's link put in the address of the open page play there", async () => {
  const page = await openGame(session);
  const fragment = (address) => address.slice(address.indexOf("#"));
  // The game under way is given up first: keys typed before the new one has started are not its.
  const framesBefore = await page.evaluateHandle(() => window.vaultrun.frameBytes);
  await page.evaluate((hash) => { location.hash = hash; }, fragment(link(roomLevel)));
  await page.waitForFunction((old) => window.vaultrun.frameBytes !== old && window.vaultrun.frames > 0, framesBefore);
  await intoPlay(page, roomLevel);
  await page.evaluate((hash) => { location.hash = hash; }, fragment(link(recorded.path)));
  assert.equal(await waitForExit(page), recorded.exitCode);
  await waitForPane(page, recorded.pane, "the last screen of vaultrun --replay");
  assert.deepEqual(page.errors, []);
});

test("the page's link of a game it played replays it to the same last screen", async () => {
  const page = await openGame(session);
  await intoPlay(page, shippedLevel);
  await page.keyboard.type("6");
  await page.waitForTimeout(500);
  await page.keyboard.type("q");
  assert.equal(await waitForExit(page), 0);
  const lastScreen = await pageScreen(page);
  const replay = await openLink(await copiedLink(page, "#copy-replay-link", "#replay-link"));
  assert.equal(await waitForExit(replay), 0);
  assert.deepEqual(await pageScreen(replay), lastScreen);
  assert.deepEqual(replay.errors, []);
});

// Each damage to a link; a recording's is told in its reader's words, as the terminal tells them
// for the bytes the page unpacked.
const damages = [
  ["a recording's link cut short", () => cutInsideALine(link(recorded.path))],
  ["a recording's link with a character changed", () => link(recorded.path).replace(/(#replay=.{60})(.)/, (_, kept, c) => kept + (c === "A" ? "B" : "A"))],
  ["a level's link cut short", () => link(roomLevel).slice(0, -20)],
  ["a level's link with no character of base64url", () => link(roomLevel).replace(/(#level=.{30})./, "$1*")],
  ["a level's link without its second file", () => link(roomLevel).replace(/(#level=[^.]*)\..*$/, "$1")],
  ["a level's link cut inside its check", () => link(roomLevel).slice(0, -3)],
  ["a level's link with a character changed that still unpacks", () => stillUnpacking(link(roomLevel))],
  ["a level's link of one level's walls with another's check", () => link(roomLevel).replace(/#level=[^.]*/, /#level=[^.]*/.exec(link(shippedLevel))[0])],
];

// The link cut short, 40 characters or more from its end, where what still unpacks ends inside a
// line of the recording. The game recorded differs from run to run with the machine's pace, and a
// cut that happened to fall between two lines would leave a shorter recording, no cut one.
function cutInsideALine(address) {
  const [, before, packed] = /^(.*#replay=)(.*)$/.exec(address);
  for (let cut = 40; cut < packed.length; ++cut) {
    const kept = packed.slice(0, -cut);
    const bytes = inflateRawSync(Buffer.from(kept, "base64url"), { finishFlush: constants.Z_SYNC_FLUSH });
    if (bytes.length > 0 && bytes[bytes.length - 1] !== 0x0a) return before + kept;
  }
  throw new Error("no cut of the link ends inside a line");
}

// The link with the first character of its walls changed such that they still unpack whole, but
// to other bytes: the kind of damage only the check can tell.
function stillUnpacking(address) {
  const [, before, walls, after] = /^(.*#level=)([^.]*)(\..*)$/.exec(address);
  const original = inflateRawSync(Buffer.from(walls, "base64url"));
  for (let at = 8; at < walls.length - 1; ++at)
    for (const c of "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") {
      const changed = walls.slice(0, at) + c + walls.slice(at + 1);
      try {
        if (!inflateRawSync(Buffer.from(changed, "base64url")).equals(original)) return before + changed + after;
      } catch { /* this one does not unpack */ }
    }
  throw new Error("no change of one character still unpacks");
}

test("a damaged or cut link is refused and nothing plays", async (t) => {
  for (const [what, damaged] of damages) {
    const page = await openLink(damaged());
    await page.waitForFunction(() => !document.getElementById("ending").hidden);
    const refusal = await page.textContent("#ending-text");
    t.diagnostic(`${what}: ${refusal}`);
    if (what.startsWith("a recording")) {
      const unpacked = await page.evaluate(() => Array.from(window.Module.FS.readFile("/recordings/given.vrr")));
      const file = join(tmux.folder, "damaged.vrr");
      writeFileSync(file, Buffer.from(unpacked));
      const terminal = spawnSync(nativeGame, ["--replay", "damaged.vrr"], { cwd: tmux.folder, encoding: "utf8" });
      assert.equal(terminal.status, 65, what);
      assert.equal(refusal, `The link's recording: ${terminal.stderr.replace(/^vaultrun: damaged\.vrr: /, "").trimEnd()}`, what);
    } else if (what.includes("check") || what.includes("still unpacks")) {
      assert.match(refusal, what.includes("cut") ? /^The link's dungeon is cut short or damaged: its check\.$/
        : /^The link's dungeon is not the one it was made of: its files do not match its check/, what);
    } else {
      assert.match(refusal, /^The link's dungeon is cut short or damaged: /, what);
    }
    await page.waitForTimeout(300);
    assert.deepEqual(await page.evaluate(() => [window.vaultrun.frames, window.vaultrun.exitCode]), [0, null], what);
    assert.deepEqual(page.errors, [], what);
    await page.close();
  }
});

test("vaultrun-level's links unpack to the very files, with the page's check: empty, one byte, long runs, far repeats, the shipped level", () => {
  const tokens = ["1 ", "2 ", "99 ", "3 ", "12 ", "7\r\n"];
  const varied = Buffer.from(Array.from({ length: 30000 }, (_, i) => tokens[(i * 7919 + (i >> 5)) % tokens.length]).join(""));
  const cases = [
    ["empty and one byte", Buffer.alloc(0), Buffer.from("1")],
    ["long runs and repeats beyond the 32 KiB window", Buffer.from("1 2 ".repeat(3000)), Buffer.concat([varied, varied])],
    ["the shipped level", readFileSync(join(shippedLevel, "walls1.dat")), readFileSync(join(shippedLevel, "pieces1.dat"))],
  ];
  for (const [what, walls, pieces] of cases) {
    const folder = mkdtempSync(join(tmpdir(), "vaultrun-link-"));
    writeFileSync(join(folder, "walls1.dat"), walls);
    writeFileSync(join(folder, "pieces1.dat"), pieces);
    const address = execFileSync(levelTool, ["link", folder], { encoding: "utf8" }).trim();
    const [, packedWalls, packedPieces, check] = /^index\.html#level=([A-Za-z0-9_-]*)\.([A-Za-z0-9_-]*)\.([0-9a-f]{8})$/.exec(address);
    assert.ok(inflateRawSync(Buffer.from(packedWalls, "base64url")).equals(walls), what);
    assert.ok(inflateRawSync(Buffer.from(packedPieces, "base64url")).equals(pieces), what);
    assert.equal(check, levelCheck(walls, pieces), what);
  }
});
