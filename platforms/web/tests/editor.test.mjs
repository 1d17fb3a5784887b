// The dungeon editor in Chromium: a dungeon drawn by pointer alone and saved byte for byte as the
// fixture, with the level tool's own check of it; undo and redo; files read and saved unchanged,
// and their problems listed as the level tool lists them; the hero's view against the native
// game's viewport; playing the level in the game's page and coming back; its link; the work kept
// over a reload and the editor opened offline.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { newLevel, withSquareCode } from "../editor/editor_level.js";
import { levelFolder, levelText, nativeScreen, pastOpening, patienceMs, shippedLevel, site, startBrowser,
  waitForAnswer, waitForScreen } from "./support.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const levelTool = process.env.VAULTRUN_LEVEL_TOOL || join(root, "build/bin/vaultrun-level");
const drawnLevel = join(dirname(fileURLToPath(import.meta.url)), "fixtures/drawn_level");

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

async function openEditor(viewport = { width: 1600, height: 1000 }, context = session.browser) {
  const page = await context.newPage({ viewport });
  page.setDefaultTimeout(patienceMs);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  page.errors = errors;
  await page.goto(`${session.url}editor.html`);
  await page.waitForFunction(() => window.vaultrunEditor?.ready);
  return page;
}

// The page's point of the map at (u, v) in squares: (1, 1) is the north-west corner of square
// (1, 1), as level_map.cpp draws it (32 pixels a square after a margin of 24, 1072 wide).
async function mapPoint(page, u, v) {
  const box = await page.locator("#map-marks").boundingBox();
  const scale = box.width / 1072;
  return { x: box.x + (24 + (u - 1) * 32) * scale, y: box.y + (24 + (v - 1) * 32) * scale };
}

async function clickMap(page, u, v) {
  const point = await mapPoint(page, u, v);
  await page.mouse.click(point.x, point.y);
}

async function dragMap(page, from, to) {
  const start = await mapPoint(page, ...from), end = await mapPoint(page, ...to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(end.x, end.y, { steps: 8 });
  await page.mouse.up();
}

const useTool = (page, name) => page.getByRole("radio", { name, exact: true }).check();
const saved = (page) => page.evaluate(() => window.vaultrunEditor.save());
const problems = (page) => page.evaluate(() => window.vaultrunEditor.problems());

// What `vaultrun-level check` prints for these files, the folder's name taken off as the editor
// names them; and its exit code.
function toolCheck(walls, pieces) {
  const folder = levelFolder(walls, pieces);
  const run = spawnSync(levelTool, ["check", folder], { encoding: "utf8" });
  return { status: run.status, lines: run.stdout.replaceAll(`${folder}/`, "").split("\n").filter(Boolean) };
}

test("a dungeon drawn from a new one by clicks and drags alone is saved as the fixture, and the level tool finds it clean", async () => {
  const page = await openEditor();
  await page.getByRole("button", { name: "A new one" }).click();
  await useTool(page, "room (drag its outline)");
  await dragMap(page, [14.1, 12.9], [19.9, 18.1]);   // a second room east of the start hall
  await useTool(page, "door");
  await clickMap(page, 13.9, 15.5);                    // the start hall's east side, the room's west
  await page.locator("#furniture label", { hasText: "table with a box, lying" }).click();
  await clickMap(page, 15.5, 14.5);
  await useTool(page, "monster");
  await clickMap(page, 18.5, 16.5);
  const { walls, pieces } = await saved(page);
  const [fixtureWalls, fixturePieces] = levelText(drawnLevel);
  assert.equal(walls, fixtureWalls);
  assert.equal(pieces, fixturePieces);
  for (const name of ["walls1.dat", "pieces1.dat"]) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: `Download ${name}` }).click()]);
    assert.equal(download.suggestedFilename(), name);
    assert.deepEqual(readFileSync(await download.path()), readFileSync(join(drawnLevel, name)));
  }
  const check = toolCheck(walls, pieces);
  assert.deepEqual(check, { status: 0, lines: ["ok: 1 monsters, 1 items, 38 reachable squares"] });
  assert.deepEqual(await problems(page), check.lines);
  assert.equal(await page.locator("#summary").textContent(), check.lines[0]);
  // The editor's picture in docs/editor.md.
  await page.screenshot({ path: join(resolve(site, ".."), "editor.png") });
  assert.deepEqual(page.errors, []);
});

test("a table over the hero's start brings its problem, undo takes it away and redo brings it back; opening a level is undone too", async () => {
  const page = await openEditor();
  await page.getByRole("button", { name: "A new one" }).click();
  const fresh = await saved(page);
  await page.locator("#furniture label", { hasText: "table with a box, lying" }).click();
  await clickMap(page, 10.5, 14.5);  // its lower row covers (11, 15)
  const start = /^pieces1\.dat:15:22: \(11, 15\): the hero's start holds piece code 13, not empty floor/;
  assert.ok((await problems(page)).some((line) => start.test(line)), (await problems(page)).join("\n"));
  assert.deepEqual((await problems(page)).slice(0, -1), toolCheck((await saved(page)).walls, (await saved(page)).pieces).lines.slice(0, -1));
  const covered = await saved(page);
  for (const [undo, redo] of [[() => page.keyboard.press("Control+z"), () => page.keyboard.press("Control+y")],
    [() => page.getByRole("button", { name: "Undo" }).click(), () => page.getByRole("button", { name: "Redo" }).click()]]) {
    await undo();
    assert.deepEqual(await saved(page), fresh);
    assert.ok(!(await problems(page)).some((line) => start.test(line)));
    await redo();
    assert.deepEqual(await saved(page), covered);
    assert.ok((await problems(page)).some((line) => start.test(line)));
  }
  // Opening the new one was a step too: undo brings back the shipped dungeon it replaced.
  await page.keyboard.press("Control+z");
  await page.keyboard.press("Control+z");
  assert.deepEqual(await saved(page), { walls: levelText(shippedLevel)[0], pieces: levelText(shippedLevel)[1] });
  assert.ok(await page.getByRole("button", { name: "Undo" }).isDisabled());
  await page.keyboard.press("Control+y");
  await page.keyboard.press("Control+y");
  // A click on the problem chooses its square.
  await page.locator("#problems button", { hasText: "the hero's start" }).click();
  assert.equal(await page.locator("#square-name").textContent(), "(11, 15)");
  assert.deepEqual(page.errors, []);
});

// The new level with these squares' numbers rewritten.
function newLevelWith(changes) {
  let { walls, pieces } = newLevel();
  for (const { file, x, y, code } of changes) {
    if (file === "walls") walls = withSquareCode(walls, x, y, code);
    else pieces = withSquareCode(pieces, x, y, code);
  }
  return { walls, pieces };
}

test("the keyboard, a drag of a line and a tap reach the squares and sides meant", async () => {
  const page = await openEditor();
  await page.getByRole("button", { name: "A new one" }).click();
  await useTool(page, "monster");
  await page.locator("#map").focus();
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Enter");                          // a monster on (13, 15)
  await useTool(page, "wall");
  await page.locator("#map").focus();
  await page.keyboard.press("Shift+ArrowDown");                // (13, 15)'s south side: (13, 16) was 2
  await useTool(page, "door");
  await page.locator("#map").focus();
  await page.keyboard.press("Shift+ArrowUp");                  // (13, 15)'s north side: 2 has an east wall
  assert.equal(await page.locator("#note").textContent(), "A square's code holds both its sides: (13, 15) 2 → 9.");
  await page.keyboard.press("Control+z");
  await useTool(page, "hall floor (5)");
  await page.locator("#map").focus();
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press(" ");                              // (12, 15) hall floor
  assert.deepEqual(await saved(page), newLevelWith([{ file: "pieces", x: 13, y: 15, code: 99 },
    { file: "walls", x: 13, y: 16, code: 4 }, { file: "walls", x: 12, y: 15, code: 5 }]));
  await useTool(page, "erase a piece");
  await page.locator("#map").focus();
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Enter");                          // the monster gone again
  await useTool(page, "wall");
  await dragMap(page, [15.1, 18.9], [18.2, 19.1]);             // the north sides of (15..17, 19)
  assert.deepEqual(await saved(page), newLevelWith([{ file: "walls", x: 13, y: 16, code: 4 },
    { file: "walls", x: 12, y: 15, code: 5 }, ...[15, 16, 17].map((x) => ({ file: "walls", x, y: 19, code: 3 }))]));
  assert.deepEqual(page.errors, []);

  const touch = await session.browser.newContext({ hasTouch: true, viewport: { width: 1600, height: 1000 } });
  const tapped = await openEditor(undefined, touch);
  await tapped.getByRole("button", { name: "A new one" }).click();
  await tapped.locator("#furniture label", { hasText: "tomb, standing" }).tap();
  const point = await mapPoint(tapped, 15.5, 14.5);
  await tapped.touchscreen.tap(point.x, point.y);
  assert.deepEqual(await saved(tapped), newLevelWith([[57, 58], [59, 60], [61, 62]].flatMap((row, r) =>
    row.map((code, c) => ({ file: "pieces", x: 15 + c, y: 14 + r, code })))));
  await touch.close();
});

test("files read and saved give back the same bytes; an edit rewrites only its own number", async () => {
  const page = await openEditor();
  await page.getByRole("button", { name: "The shipped dungeon" }).click();
  const [walls, pieces] = levelText(shippedLevel);
  assert.deepEqual(await saved(page), { walls, pieces });
  // Odd but readable files: tabs and runs of blanks, a 34th number, text after the 23rd line.
  const oddWalls = walls.replace("4 4 4 4", "4\t4  4    4").replace(/ 0\r\n/, " 0 77\r\n") + "left over\r\n";
  const input = page.locator("#level-files");
  const folder = levelFolder(oddWalls, pieces);
  await input.setInputFiles([join(folder, "walls1.dat"), join(folder, "pieces1.dat")]);
  await page.waitForFunction((text) => window.vaultrunEditor.save().walls === text, oddWalls);
  assert.deepEqual(await problems(page), toolCheck(oddWalls, pieces).lines);
  // A door on the east side of (11, 14), whose number was a 5.
  await useTool(page, "door");
  await clickMap(page, 11.95, 14.5);
  const line14 = oddWalls.split("\n")[13];
  const doored = line14.slice(0, 20) + "8" + line14.slice(21);
  assert.equal(line14[20], "5");
  assert.equal((await saved(page)).walls, oddWalls.replace(line14, doored));
  // Both files dropped on the map, as from a desktop.
  const [drawnWalls, drawnPieces] = levelText(drawnLevel);
  const transfer = await page.evaluateHandle(([w, p]) => {
    const files = new DataTransfer();
    for (const [name, text] of [["walls1.dat", w], ["pieces1.dat", p]])
      files.items.add(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], name));
    return files;
  }, [drawnWalls, drawnPieces]);
  await page.dispatchEvent("#map", "drop", { dataTransfer: transfer });
  await page.waitForFunction((w) => window.vaultrunEditor.save().walls === w, drawnWalls);
  assert.deepEqual(await saved(page), { walls: drawnWalls, pieces: drawnPieces });
  assert.deepEqual(page.errors, []);
});

// The shipped files come by the network: held back until the player's own files are open, they are
// dropped when they come. (The service worker would answer them out of the test's reach.)
test("files given while the shipped dungeon is still on its way stay open when it comes", async () => {
  const context = await session.browser.newContext({ serviceWorkers: "block" });
  const page = await openEditor(undefined, context);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route("**/walls1.dat", async (route) => { await held; await route.continue(); });
  await page.getByRole("button", { name: "The shipped dungeon" }).click();
  const [walls, pieces] = levelText(drawnLevel);
  await page.locator("#level-files").setInputFiles([join(drawnLevel, "walls1.dat"), join(drawnLevel, "pieces1.dat")]);
  await page.waitForFunction((w) => window.vaultrunEditor.save().walls === w, walls);
  const shippedCame = page.waitForEvent("requestfinished", (request) => request.url().endsWith("/pieces1.dat"));
  release();
  await shippedCame;
  await page.waitForTimeout(200);  // the page's reading of the answer, were it to open it
  assert.deepEqual(await saved(page), { walls, pieces });
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("a level the game cannot read opens with the reader's problem, as the level tool reports it", async () => {
  const page = await openEditor();
  const [walls, pieces] = levelText(shippedLevel);
  for (const [badWalls, badPieces] of [[walls.replace(/^4 4/, "4 x4"), pieces], [walls, pieces.replace("1 99", "1 9x9")]]) {
    await page.evaluate(([w, p]) => window.vaultrunEditor.load(w, p), [badWalls, badPieces]);
    const check = toolCheck(badWalls, badPieces);
    assert.equal(check.status, 106);
    assert.deepEqual(await problems(page), check.lines);
    assert.match((await problems(page))[0], /^(walls1|pieces1)\.dat:\d+:\d+: "(x4|9x9)" is not a whole number$/);
    assert.deepEqual(await saved(page), { walls: badWalls, pieces: badPieces });
  }
  assert.deepEqual(page.errors, []);
});

// The viewport's part of the native game's screen: 21 rows of 64 columns, glyph and colour.
function nativeViewport(folder, keys) {
  const screen = nativeScreen(folder, "x", "x", "n", ...keys);
  return screen.text.slice(0, 21).map((row, r) => Array.from(row).slice(0, 64).map((glyph, c) => `${glyph}${screen.colours[r][c]}`));
}

const cp437 = Array.from(" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0");

test("the hero's view of a square under the pointer is the native game's viewport there", async () => {
  const page = await openEditor();
  await page.getByRole("button", { name: "The shipped dungeon" }).click();
  // The start, and squares one step away in the hall, where what he saw before is in sight still.
  for (const { square, keys } of [{ square: [11, 15], keys: [] }, { square: [12, 15], keys: ["6"] },
    { square: [11, 16], keys: ["2"] }]) {
    const point = await mapPoint(page, square[0] + 0.5, square[1] + 0.5);
    await page.mouse.move(point.x, point.y);
    const shown = (await page.evaluate(() => window.vaultrunEditor.viewCells()))
      .map((row) => row.slice(0, 64).map(([code, colour]) => `${cp437[code]}${colour.toString(16)}`));
    const wanted = nativeViewport(shippedLevel, keys);
    const blank = (cell) => cell[0] === " " || cell[0] === "\u00a0";
    for (let r = 0; r < 21; ++r)
      for (let c = 0; c < 64; ++c)
        if (!(blank(wanted[r][c]) && blank(shown[r][c])))
          assert.equal(shown[r][c], wanted[r][c], `(${square}) row ${r + 1} column ${c + 1}`);
  }
  assert.deepEqual(page.errors, []);
});

test("a reload keeps the work and its undo history", async () => {
  const page = await openEditor();
  await page.getByRole("button", { name: "A new one" }).click();
  const before = await saved(page);
  await useTool(page, "monster");
  await clickMap(page, 12.5, 15.5);
  const work = await saved(page);
  await page.reload();
  await page.waitForFunction(() => window.vaultrunEditor?.ready);
  assert.deepEqual(await saved(page), work);
  await page.getByRole("button", { name: "Undo" }).click();
  assert.deepEqual(await saved(page), before, "undo after the reload takes the monster away");
  await page.reload();
  await page.waitForFunction(() => window.vaultrunEditor?.ready);
  assert.deepEqual(await saved(page), before, "an undone step is kept undone");
  await page.getByRole("button", { name: "Redo" }).click();
  assert.deepEqual(await saved(page), work, "and redo brings it back");
  // What is kept there damaged by something else: the shipped dungeon opens.
  await page.evaluate(() => localStorage.setItem("vaultrun-editor-level", "{not a level"));
  await page.reload();
  await page.waitForFunction(() => window.vaultrunEditor?.ready);
  assert.deepEqual(await saved(page), { walls: levelText(shippedLevel)[0], pieces: levelText(shippedLevel)[1] });
  assert.deepEqual(page.errors, []);
});

test("Play it plays the level in the game's page as the native game plays it, and the game's link back keeps the work", async () => {
  const page = await openEditor();
  const [walls, pieces] = levelText(drawnLevel);
  await page.evaluate(([w, p]) => window.vaultrunEditor.load(w, p), [walls, pieces]);
  await page.getByRole("button", { name: "Play it" }).click();
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  assert.match(page.url(), /\/index\.html#level=[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[0-9a-f]{8}$/);
  await pastOpening(page);
  await waitForScreen(page, nativeScreen(drawnLevel, "x", "x", "n"), "the drawn level's play screen");
  await page.keyboard.type("6");
  await waitForScreen(page, nativeScreen(drawnLevel, "x", "x", "n", "6"), "a step east in the drawn level");
  await page.getByRole("link", { name: "Draw a dungeon of your own in the editor" }).click();
  await page.waitForFunction(() => window.vaultrunEditor?.ready);
  assert.deepEqual(await saved(page), { walls, pieces });
  assert.deepEqual(page.errors, []);
});

test("on a phone upright the map is the whole width and the tools come under it; a tap places a monster", async () => {
  const context = await session.browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
  const page = await openEditor(undefined, context);
  await page.getByRole("button", { name: "A new one" }).click();
  const boxes = await page.evaluate(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
    return { map: box("#map-marks"), tools: box("#tools"), side: box("#side"), pageWidth: document.documentElement.scrollWidth };
  });
  assert.equal(boxes.pageWidth, 390, "nothing reaches past the phone's width");
  assert.equal(Math.round(boxes.map.width), 390);
  assert.ok(boxes.tools.top >= boxes.map.bottom && boxes.side.top >= boxes.map.bottom, "the tools are under the map");
  await useTool(page, "monster");
  const point = await mapPoint(page, 12.5, 15.5);
  await page.touchscreen.tap(point.x, point.y);
  await page.waitForFunction(() => window.vaultrunEditor.save().pieces.includes("99"));
  assert.deepEqual(await saved(page), newLevelWith([{ file: "pieces", x: 12, y: 15, code: 99 }]));
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("a level link opens the same files; a damaged one is refused and the level stays", async () => {
  const page = await openEditor();
  const [walls, pieces] = levelText(drawnLevel);
  await page.evaluate(([w, p]) => window.vaultrunEditor.load(w, p), [walls, pieces]);
  const link = await page.evaluate(() => window.vaultrunEditor.link());
  await page.getByRole("button", { name: "The shipped dungeon" }).click();
  for (const [given, note] of [[link.slice(0, -8), /cannot be opened: it is cut short or damaged/],
    [link.replace("#level=", "#replay="), /cannot be opened: it holds no level/]]) {
    await page.getByLabel("A level link").fill(given);
    await page.getByRole("button", { name: "Open", exact: true }).click();
    await page.waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById("note").textContent), note.source);
    assert.deepEqual(await saved(page), { walls: levelText(shippedLevel)[0], pieces: levelText(shippedLevel)[1] });
  }
  await page.getByLabel("A level link").fill(link);
  await page.getByRole("button", { name: "Open", exact: true }).click();
  await page.waitForFunction((w) => window.vaultrunEditor.save().walls === w, walls);
  assert.deepEqual(await saved(page), { walls, pieces });
  // The editor's own address with the link's fragment opens it too, once: the address keeps it no more.
  await page.getByRole("button", { name: "The shipped dungeon" }).click();
  await page.goto("about:blank");
  await page.goto(`${session.url}editor.html${link.slice(link.indexOf("#"))}`);
  await page.waitForFunction(() => window.vaultrunEditor?.ready);
  assert.deepEqual(await saved(page), { walls, pieces });
  assert.equal(new URL(page.url()).hash, "");
  assert.deepEqual(page.errors, []);
});

// The game's first visit keeps none of the editor's files; the editor's first opening keeps them
// all, the shipped level it did not need included, and then it opens offline.
test("once the editor was opened, it opens offline; a visit to the game alone keeps none of it", async () => {
  const context = await session.browser.newContext();
  const game = await context.newPage();
  game.setDefaultTimeout(patienceMs);
  await game.goto(session.url);
  await game.evaluate(() => navigator.serviceWorker.ready);
  const kept = (page) => page.evaluate(async () => {
    const cache = await caches.open((await caches.keys())[0]);
    return (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
  });
  const editorFiles = ["/editor.html", "/editor/editor.css", "/editor/editor.js", "/editor/editor_level.js", "/editor/editor_link.js",
    "/pieces1.dat", "/vaultrun-editor.js", "/vaultrun-editor.wasm", "/walls1.dat"];
  const keptByGame = await kept(game);
  assert.ok(keptByGame.includes("/vaultrun.wasm"), keptByGame.join(" "));
  assert.deepEqual(keptByGame.filter((path) => editorFiles.includes(path)), []);

  const online = await openEditor(undefined, context);
  await waitForAnswer(online, async (wanted) => {
    const cache = await caches.open((await caches.keys())[0]);
    const paths = (await cache.keys()).map((request) => new URL(request.url).pathname);
    return wanted.every((path) => paths.includes(path));
  }, editorFiles, "the editor's files are kept");
  await context.setOffline(true);
  const page = await openEditor(undefined, context);
  assert.deepEqual(await problems(page), ["ok: 7 monsters, 22 items, 269 reachable squares"]);
  await context.close();
});
