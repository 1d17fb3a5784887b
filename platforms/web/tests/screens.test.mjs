// The page shows what the native game shows, cell by cell, glyphs and colours: the opening
// screens, moves by digit and arrow, and the last screen of each way out with its exit code and
// the end told with the game's own figures (the hero starts with 100 gold).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { intoPlay, loadLevel, nativeScreen, openGame, roomLevel, startBrowser, waitForExit,
  waitForScreen } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

test("the banner, the credits, the prompt and the play screen are the native game's; q ends with 0", async () => {
  const page = await openGame(session);
  await loadLevel(page, roomLevel);
  await waitForScreen(page, nativeScreen(roomLevel), "the banner");
  await page.keyboard.type("x");
  await waitForScreen(page, nativeScreen(roomLevel, "x"), "the credits");
  await page.keyboard.type("x");
  await waitForScreen(page, nativeScreen(roomLevel, "x", "x"), "the instructions prompt");
  await page.keyboard.type("n");
  await waitForScreen(page, nativeScreen(roomLevel, "x", "x", "n"), "the play screen after the first tick");
  assert.equal(await page.evaluate(() => window.vaultrun.exitCode), null);
  await page.keyboard.type("q");
  assert.equal(await waitForExit(page), 0);
  await waitForScreen(page, nativeScreen(roomLevel, "x", "x", "n", "q"), "the last screen after q");
  assert.equal(await page.textContent("#ending-text"), "You quit with 100 gold and 0 fights won.");
  assert.deepEqual(page.errors, []);
});

// F5, Home and End move nothing and leak no byte as a key (a stray Escape would quit, an H or P
// would move); Ctrl-Z has nothing to suspend in a page and is ignored; Escape alone quits.
test("a digit and an arrow move the hero; other keys and Ctrl-Z do nothing; Escape quits", async () => {
  const page = await openGame(session);
  await loadLevel(page, roomLevel);
  await intoPlay(page, roomLevel);
  await page.keyboard.type("6");
  await waitForScreen(page, nativeScreen(roomLevel, "x", "x", "n", "6"), "the hero one square east");
  await page.keyboard.press("ArrowRight");
  await waitForScreen(page, nativeScreen(roomLevel, "x", "x", "n", "6", "right"), "the hero two squares east");
  for (const key of ["F5", "Home", "End", "Control+z"]) await page.keyboard.press(key);
  await page.keyboard.type("2");
  await waitForScreen(page, nativeScreen(roomLevel, "x", "x", "n", "6", "right", "2"), "only the move south");
  assert.equal(await page.evaluate(() => window.vaultrun.exitCode), null);
  await page.keyboard.press("Escape");
  assert.equal(await waitForExit(page), 0);
});

test("Ctrl-C in play puts ^C where the cursor was and ends with 255", async () => {
  const page = await openGame(session);
  await loadLevel(page, roomLevel);
  await intoPlay(page, roomLevel);
  await page.keyboard.press("Control+c");
  assert.equal(await waitForExit(page), 255);
  await waitForScreen(page, nativeScreen(roomLevel, "x", "x", "n", "break@60000"), "^C on the play screen");
  assert.equal(await page.textContent("#ending-text"), "You broke off with Ctrl-C, with 100 gold and 0 fights won.");
});
