// Levels in the page: the shipped one preloaded, one given through loadLevel or picked by the
// player, a bad one with the game's own run-time error report, and playing again without reloading.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { glyphRows } from "../font/cp437_8x16.js";
import { assertScreenFills, intoPlay, levelFolder, levelText, loadLevel, nativeScreen, openGame, pastOpening,
  patienceMs, roomLevel, rowOf, screenFit, shippedLevel, site, startBrowser, waitForExit, waitForScreen } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

// The sixteen PC colours, 0xRRGGBB.
const palette = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];

// The canvas's pixels of the cell at this row and column (from 0), one a font pixel (the middle
// of its square at the canvas's scale), as 0xRRGGBB; and that scale.
function cellPixels(page, row, column) {
  return page.evaluate(([r, c]) => {
    const canvas = document.getElementById("canvas");
    const scale = canvas.width / 640;
    const data = canvas.getContext("2d").getImageData(c * 8 * scale, r * 16 * scale, 8 * scale, 16 * scale).data;
    const pixels = [];
    for (let y = 0; y < 16; ++y)
      for (let x = 0; x < 8; ++x) {
        const at = 4 * ((y * scale + Math.floor(scale / 2)) * 8 * scale + x * scale + Math.floor(scale / 2));
        pixels.push((data[at] << 16) | (data[at + 1] << 8) | data[at + 2]);
      }
    return { scale, pixels };
  }, [row, column]);
}

test("the page opens on the shipped dungeon as the native game shows it; a cell is the font's glyph in its colour", async () => {
  const page = await openGame(session);
  await intoPlay(page, shippedLevel);
  // One cell of each colour on the screen, each pixel by pixel against the font's bitmap.
  const cells = await page.evaluate(() => window.vaultrun.cells());
  const firstOfColour = new Map();
  cells.forEach((row, r) => row.forEach(([code, fg], c) => {
    if (![0, 32, 255].includes(code) && !firstOfColour.has(fg)) firstOfColour.set(fg, [r, c, code]);
  }));
  assert.ok(firstOfColour.size >= 3, `only ${firstOfColour.size} colours on the play screen`);
  for (const [fg, [row, column, code]] of firstOfColour) {
    const shown = await cellPixels(page, row, column);
    assert.ok(Number.isInteger(shown.scale) && shown.scale >= 1, `scale ${shown.scale}`);
    const wanted = [];
    for (let y = 0; y < 16; ++y)
      for (let x = 0; x < 8; ++x) wanted.push(glyphRows[code * 16 + y] & (0x80 >> x) ? palette[fg] : 0);
    assert.deepEqual(shown.pixels, wanted, `code ${code} in colour ${fg} at row ${row + 1} column ${column + 1}`);
  }
  assertScreenFills(await screenFit(page), "the page at 1280 x 720");
  assert.deepEqual(page.errors, []);
});

test("a bad token gives the game's report of runtime error 106, and play again restarts", async () => {
  const [walls, pieces] = levelText(roomLevel);
  const bad = levelFolder(walls.replace("1 1 1", "1 x 1"), pieces);
  const page = await openGame(session);
  await loadLevel(page, bad);
  await pastOpening(page);
  assert.equal(await waitForExit(page), 106);
  await waitForScreen(page, nativeScreen(bad, "x", "x", "n"), "the run-time error report");
  const firstRow = (await rowOf(page, 1)).trimEnd();
  assert.match(firstRow, /\[Y\/N\] Runtime error 106 at 0001:[0-9A-F]{4}\.$/);
  assert.match(await page.textContent("#ending-text"), /not a whole number.*Exit code 106/);

  await page.click("#play-again");
  assert.equal(await page.evaluate(() => window.vaultrun.exitCode), null);
  assert.equal(await page.isVisible("#ending"), false);
  await pastOpening(page);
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
