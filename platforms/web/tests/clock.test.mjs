// The game's clock in the page: the fight's narration keeps its pauses, and a hidden page holds
// the game (no tick passes) until it is visible again.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { frames, loadLevel, openGame, pageScreen, pastOpening, startBrowser, waitForText, watcherLevel } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

// The monster of this level is in sight from the start; it steps every fifth tick.
async function intoPlayWithWatcher(page) {
  await loadLevel(page, watcherLevel);
  await pastOpening(page);
  await waitForText(page, /Hit Pts:/);
}

// When each of these rows of the canvas first shows something, on the page's clock. The rows
// watched hold only plain letters, whose codes are their characters.
function recordRowsAppearing(page, rows) {
  return page.evaluate((watched) => {
    window.rowsAppeared = {};
    const timer = setInterval(() => {
      const cells = window.vaultrun.cells();
      const text = (row) => String.fromCharCode(...cells[row - 1].map(([code]) => code)).trim();
      for (const row of watched) {
        if (window.rowsAppeared[row] === undefined && text(row) !== "")
          window.rowsAppeared[row] = { at: performance.now(), text: text(row) };
      }
      if (Object.keys(window.rowsAppeared).length === watched.length) clearInterval(timer);
    }, 10);
  }, rows);
}

test("a fight is narrated line by line, each line after its pause", async () => {
  const page = await openGame(session);
  await intoPlayWithWatcher(page);
  await waitForText(page, /^The monster approaches\.\.\./);
  await recordRowsAppearing(page, [3, 4]);
  const start = await page.evaluate(() => performance.now());
  await page.waitForFunction(() => Object.keys(window.rowsAppeared).length === 2);
  const rows = await page.evaluate(() => window.rowsAppeared);
  assert.equal(rows[3].text, "You swing your sword at the monster...");
  assert.match(rows[4].text, /^You (wildly swing and miss|hit \d+ times?)\.\.\.$/);
  // The monster's approach and the swing are each followed by a pause of 2 s.
  const swingAfter = rows[3].at - start;
  const hitsAfter = rows[4].at - rows[3].at;
  assert.ok(swingAfter > 1500 && swingAfter < 4000, `the swing came ${swingAfter} ms after the approach was seen`);
  assert.ok(hitsAfter > 1900 && hitsAfter < 4000, `the hits came ${hitsAfter} ms after the swing`);
});

// Headless chromium never hides its pages, so the test hides this one as a browser does: the
// document says it is hidden and tells its listeners.
function setHidden(page, hidden) {
  return page.evaluate((hide) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hide });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hide ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

test("while the page is hidden no tick passes; the game goes on once it is visible", async () => {
  const page = await openGame(session);
  await intoPlayWithWatcher(page);
  // Idle ticks send nothing, so a frame in play is a step of the monster (every 1.25 s).
  const inPlay = await frames(page);
  await page.waitForFunction((before) => window.vaultrun.frames > before, inPlay);
  await setHidden(page, true);
  const hiddenAt = { frames: await frames(page), screen: await pageScreen(page) };
  await page.waitForTimeout(3500);  // the monster would have stepped twice
  assert.equal(await frames(page), hiddenAt.frames, "no frame while hidden");
  assert.deepEqual(await pageScreen(page), hiddenAt.screen);
  assert.equal(await page.evaluate(() => window.vaultrun.exitCode), null);

  await setHidden(page, false);
  const shownAt = Date.now();
  await page.waitForFunction((before) => window.vaultrun.frames > before, hiddenAt.frames);
  // The step comes when the rest of its five ticks have passed, not at once for the time hidden.
  assert.ok(Date.now() - shownAt > 100, `the monster stepped ${Date.now() - shownAt} ms after the page was shown`);
});
