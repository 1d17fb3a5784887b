// Levels in the page: the shipped one preloaded, one given through loadLevel or picked by the
// player, a bad one with the game's own run-time error report, and playing again without reloading.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { intoPlay, levelFolder, levelText, loadLevel, nativeScreen, openGame, patienceMs, roomLevel, shippedLevel, site,
  startBrowser, waitForExit, waitForScreen } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

test("the page opens on the shipped dungeon, drawn by WebGL, as the native game shows it", async () => {
  const page = await openGame(session);
  assert.equal(await page.evaluate(() => window.vaultrun.renderer), "webgl");
  await intoPlay(page, shippedLevel);
  // The README's picture of the page.
  await page.screenshot({ path: join(resolve(site, ".."), "page.png") });
  assert.deepEqual(page.errors, []);
});

test("a bad token gives the game's report of runtime error 106, and play again restarts", async () => {
  const [walls, pieces] = levelText(roomLevel);
  const bad = levelFolder(walls.replace("1 1 1", "1 x 1"), pieces);
  const page = await openGame(session);
  await loadLevel(page, bad);
  await page.keyboard.type("xxn");
  assert.equal(await waitForExit(page), 106);
  await waitForScreen(page, nativeScreen(bad, "x", "x", "n"), "the run-time error report");
  const firstRow = await page.evaluate(() => window.vaultrun.terminal.buffer.active.getLine(0).translateToString().trimEnd());
  assert.match(firstRow, /\[Y\/N\] Runtime error 106 at 0001:[0-9A-F]{4}\.$/);
  assert.match(await page.textContent("#ending-text"), /not a whole number.*Exit code 106/);

  await page.click("#play-again");
  assert.equal(await page.evaluate(() => window.vaultrun.exitCode), null);
  assert.equal(await page.isVisible("#ending"), false);
  await page.keyboard.type("xxn");
  assert.equal(await waitForExit(page), 106);
});

test("loadLevel gives up the game under way; the player's own files are played once both are picked", async () => {
  const page = await openGame(session);
  await intoPlay(page, shippedLevel);
  await loadLevel(page, roomLevel);
  assert.equal(await page.evaluate(() => window.vaultrun.exitCode), null);
  await intoPlay(page, roomLevel);

  await page.setInputFiles("#level-files", [join(roomLevel, "walls1.dat")]);
  assert.match(await page.textContent("#level-note"), /pieces1\.dat is missing/);
  const started = await page.evaluate(() => window.vaultrun.frames);
  await page.setInputFiles("#level-files", [join(roomLevel, "walls1.dat"), join(roomLevel, "pieces1.dat")]);
  await page.waitForFunction((before) => window.vaultrun.frames < before, started);
  await intoPlay(page, roomLevel);
  assert.equal(await page.evaluate(() => window.vaultrun.exitCode), null);
});

test("the one-file page opens straight from disk with the shipped dungeon inside", async () => {
  const page = await session.browser.newPage({ viewport: { width: 1280, height: 720 } });
  page.setDefaultTimeout(patienceMs);
  await page.goto(pathToFileURL(resolve(site, "../vaultrun.html")).href);
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  await intoPlay(page, shippedLevel);
});
