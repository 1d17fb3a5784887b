// Dungeons made from a seed in the page: its files are the native generator's byte for byte, in the
// game's page and in the editor; a seed's link, and the day's, play the dungeon of `vaultrun --seed
// N` with the dice of that seed, as its recording shows and the terminal replays; a seed box tells
// the odds as a seed is typed, and what is no seed is refused as the terminal refuses it.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { generatedLevel, nativeGame, nativeScreen, openGame, pastOpening, patienceMs, startBrowser, startTmux,
  waitForExit, waitForScreen } from "./support.mjs";

// Both ends of the range, both sides of where a signed 32-bit number turns negative, days' seeds
// and a few others.
const seeds = [0, 1, 7, 42, 65535, 123456789, 2147483647, 2147483648, 3000000000, 4294967294, 4294967295,
  19700101, 20261225, 99991231];
const levelFiles = ["walls1.dat", "pieces1.dat"];
const native = new Map(seeds.map((seed) => [seed, generatedLevel(seed)]));
const nativeBytes = (seed) => levelFiles.map((name) => readFileSync(join(native.get(seed), name)));

let session;
let tmux;
before(async () => {
  session = await startBrowser();
  tmux = startTmux();
});
after(async () => {
  await session.stop();
  tmux.stop();
  for (const folder of native.values()) rmSync(folder, { recursive: true, force: true });
});

// The page's seeds, as it gives them to tests (its modules come as one script). A wait on them is
// a plain function: waitForFunction takes the promise of an async one for a yes at once.
const seedsModule = (page, call, argument) =>
  page.evaluate(([name, given]) => window.vaultrun[name](given), [call, argument]);

// The level entries of a recording (name and bytes) and the seed its dice were thrown from.
function recorded(bytes) {
  const text = bytes.toString("latin1");
  const levels = [];
  for (const entry of text.matchAll(/^level (\S+) (\d+) #[0-9a-f]{8}\n/gm)) {
    const start = entry.index + entry[0].length;
    levels.push({ name: entry[1], bytes: Buffer.from(text.slice(start, start + Number(entry[2])), "latin1") });
  }
  const seed = /^seed (\d+) #/m.exec(text);
  return { levels, seed: seed && Number(seed[1]) };
}

test("the page lays each seed's files byte for byte as the native generator writes them", async () => {
  const page = await openGame(session);
  for (const seed of seeds) {
    const laid = await page.evaluate((given) => {
      const level = window.vaultrun.laySeed(given);
      return ["walls1.dat", "pieces1.dat"].map((name) => Array.from(window.Module.FS.readFile(`${level.folder}/${name}`)));
    }, seed);
    const [walls, pieces] = nativeBytes(seed);
    assert.ok(Buffer.from(laid[0]).equals(walls), `walls1.dat of the seed ${seed}`);
    assert.ok(Buffer.from(laid[1]).equals(pieces), `pieces1.dat of the seed ${seed}`);
  }
  assert.deepEqual(page.errors, []);
});

test("the editor opens a seed's dungeon, from its box or its link, as the native generator writes it", async () => {
  const editor = await session.browser.newPage();
  editor.setDefaultTimeout(patienceMs);
  const sameAsNative = async (seed) => {
    const saved = await editor.evaluate(() => window.vaultrunEditor.save());
    const [walls, pieces] = nativeBytes(seed).map((bytes) => bytes.toString("latin1"));
    assert.ok(saved.walls === walls && saved.pieces === pieces, `the editor's dungeon of the seed ${seed}`);
  };
  await editor.goto(`${session.url}editor.html#seed=2147483648`);
  await editor.waitForFunction(() => window.vaultrunEditor?.ready);
  assert.equal(await editor.textContent("#note"), "Opened the dungeon of the seed 2147483648.");
  await sameAsNative(2147483648);
  assert.match((await editor.evaluate(() => window.vaultrunEditor.problems()))[0], /^ok:/);
  for (const seed of [0, 4294967295, 20261225]) {
    await editor.fill("#seed-text", String(seed));
    await editor.press("#seed-text", "Enter");
    await editor.waitForFunction((wanted) => document.getElementById("note").textContent.endsWith(` ${wanted}.`), seed);
    await sameAsNative(seed);
  }
  // What is no seed changes nothing, and undo goes back to the dungeon opened before.
  await editor.fill("#seed-text", "4294967296");
  await editor.press("#seed-text", "Enter");
  assert.equal(await editor.textContent("#note"), "The seed '4294967296' is not a whole number 0 to 4294967295.");
  await sameAsNative(20261225);
  await editor.click("#undo");
  await sameAsNative(4294967295);
  await editor.close();
});

test("a seed's link plays the native game's dungeon with the seed's dice, and its recording replays in the terminal", async () => {
  const seed = 3000000000;
  const page = await openGame(session, undefined, null, { fragment: `#seed=${seed}` });
  assert.deepEqual(await seedsModule(page, "currentDungeon"), { dungeon: "seed", seed });
  assert.equal(await page.inputValue("#seed"), String(seed));
  await pastOpening(page);
  await waitForScreen(page, nativeScreen(native.get(seed), "x", "x", "n"), "the play screen of the seed's dungeon");
  // Another seed typed while the game is under way: its files are laid, and the game's recording
  // takes none of them in.
  await page.fill("#seed", "42");
  assert.match(await page.textContent("#seed-about"), /^The dungeon of the seed 42\. \d monsters in reach; /);
  await page.locator("#screen").focus();
  await page.keyboard.press("Control+c");
  assert.equal(await waitForExit(page), 255);

  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-recording")]);
  await download.saveAs(join(tmux.folder, "seed.vrr"));
  const recording = recorded(readFileSync(join(tmux.folder, "seed.vrr")));
  assert.equal(recording.seed, seed);
  assert.deepEqual(recording.levels.map((level) => level.name.split(/[\\/]/).pop().toLowerCase()), levelFiles);
  recording.levels.forEach((level, n) => assert.ok(level.bytes.equals(nativeBytes(seed)[n]), `${level.name} as recorded`));
  tmux.play("seed-replayed", ["--replay", "seed.vrr", "--speed", "8"], tmux.folder);
  assert.equal(await tmux.exitCode("seed-replayed"), 255);

  // Play again is the same seed's game, its dice from the seed again (they are seeded as play starts).
  await page.click("#play-again");
  assert.deepEqual(await seedsModule(page, "currentDungeon"), { dungeon: "seed", seed });
  await pastOpening(page);
  await waitForScreen(page, nativeScreen(native.get(seed), "x", "x", "n"), "the play screen played again");
  await page.keyboard.press("Control+c");
  assert.equal(await waitForExit(page), 255);
  const [again] = await Promise.all([page.waitForEvent("download"), page.click("#save-recording")]);
  assert.equal(recorded(readFileSync(await again.path())).seed, seed);
  assert.deepEqual(page.errors, []);
});

test("the day's link plays the dungeon of the player's day with its dice, and tells the board which day it was", async () => {
  const day = "2026-12-20";
  const page = await openGame(session, undefined, null, { fragment: "#daily", day });
  assert.deepEqual(await seedsModule(page, "currentDungeon"), { dungeon: "daily", day, seed: 20261220 });
  const folder = generatedLevel(20261220);
  native.set(20261220, folder);
  await pastOpening(page);
  await waitForScreen(page, nativeScreen(folder, "x", "x", "n"), "the play screen of the day's dungeon");
  // The day's seed typed in the box is the same dungeon, with the same odds.
  await page.waitForFunction(() => document.getElementById("daily-about").textContent !== "");
  await page.fill("#seed", "20261220");
  const odds = (await page.textContent("#daily-about")).split(". ").slice(1).join(". ");
  assert.equal(await page.textContent("#seed-about"), `The dungeon of the seed 20261220. ${odds}`);
  const nativeOdds = execFileSync(nativeGame, ["--dungeons"], { encoding: "utf8", env: { ...process.env, VAULTRUN_TODAY: day } })
    .trimEnd().split("\n").pop().trim();
  assert.equal(odds, `${nativeOdds}.`);
  await page.locator("#screen").focus();
  await page.keyboard.press("Control+c");
  assert.equal(await waitForExit(page), 255);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-recording")]);
  assert.equal(recorded(readFileSync(await download.path())).seed, 20261220);
  // A shipped dungeon chosen next is no seed's game, and plays.
  await page.selectOption("#dungeon", "crypt");
  await page.waitForFunction(() => location.hash === "#dungeon=crypt");
  await page.waitForFunction(() => window.vaultrun.currentDungeon() === null);
  assert.equal(await page.evaluate(() => window.vaultrun.exitCode), null);
  assert.deepEqual(page.errors, []);
});

test("the seed box and the day's button play their dungeons; what is no seed is refused, by a link too, and nothing plays", async () => {
  const page = await openGame(session, undefined, null, { day: "2027-01-31" });
  const answers = [
    ["abc", null], ["-1", null], ["+5", null], [" 7", null], ["1.5", null], ["1e3", null], ["4294967296", null],
    ["99999999999999999999", null], ["007", 7], ["4294967295", 4294967295],
  ];
  for (const [typed, seed] of answers) {
    await page.fill("#seed", typed);
    const about = await page.textContent("#seed-about");
    if (seed === null) {
      assert.equal(about, `The seed '${typed}' is not a whole number 0 to 4294967295.`);
      assert.equal(await page.isHidden("#seed-link"), true, typed);
    } else {
      assert.match(about, new RegExp(`^The dungeon of the seed ${seed}\\. \\d monsters in reach; `));
      assert.equal(await page.getAttribute("#seed-link", "href"), `#seed=${seed}`);
      assert.equal(await page.getAttribute("#seed-editor-link", "href"), `editor.html#seed=${seed}`);
    }
  }
  await page.fill("#seed", "");
  assert.equal(await page.textContent("#seed-about"), "");
  // Entered, what is no seed leaves the game under way playing.
  await page.fill("#seed", "12x");
  await page.press("#seed", "Enter");
  assert.equal(await page.textContent("#seed-note"), "The seed '12x' is not a whole number 0 to 4294967295.");
  assert.equal(await page.isHidden("#ending"), true);
  assert.equal(await seedsModule(page, "currentDungeon"), null);
  await page.fill("#seed", "65535");
  await page.press("#seed", "Enter");
  await page.waitForFunction(() => window.vaultrun.currentDungeon()?.seed === 65535);
  assert.equal(await page.evaluate(() => location.hash), "#seed=65535");
  assert.equal(await page.textContent("#seed-note"), "");
  await page.click("#daily");
  await page.waitForFunction(() => window.vaultrun.currentDungeon()?.dungeon === "daily");
  assert.deepEqual(await seedsModule(page, "currentDungeon"), { dungeon: "daily", day: "2027-01-31", seed: 20270131 });
  assert.equal(await page.evaluate(() => location.hash), "#daily");
  assert.deepEqual(page.errors, []);

  const refused = await session.browser.newPage();
  refused.setDefaultTimeout(patienceMs);
  await refused.goto(`${session.url}#seed=4294967296`);
  await refused.waitForFunction(() => document.getElementById("seed-note").textContent !== "");
  assert.equal(await refused.textContent("#seed-note"), "The seed '4294967296' is not a whole number 0 to 4294967295.");
  assert.equal(await refused.evaluate(() => window.vaultrun.frames), 0);
  await refused.close();
});
