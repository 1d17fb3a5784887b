// A game in the page leaves by a long jump from wherever it stops (the page's build catches no
// exceptions), so the frames it leaves run no destructors. Whatever they held on the heap would
// stay taken for good: games stopped every way, again and again, take no more of the module's
// heap than the first of them left taken.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { bannerText, openGame, startBrowser, startedBy, waitForExit, waitForText } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

// The heap's bytes taken, as the module's allocator counts them.
const heapTaken = (page) =>
  page.evaluate(() => window.Module._emmalloc_dynamic_heap_size() - window.Module._emmalloc_free_dynamic_memory());

// Each way out, taken once: the game under way given up for a new one (the stop in the page's
// wait), a game broken off with Ctrl-C (the break's stop in a key read), and the dungeon list's
// reading of a dungeon whose file holds no number (the run-time error stop in the level reader).
async function stopEveryWay(page, round) {
  await startedBy(page, () => page.evaluate((seed) => { location.hash = `#seed=${seed}`; }, round % 2));
  await startedBy(page, () => page.evaluate((seed) => { location.hash = `#seed=${seed}`; }, 2 + round % 2));
  await waitForText(page, bannerText);
  await page.locator("#screen").focus();
  await page.keyboard.press("Control+c");
  assert.equal(await waitForExit(page), 255);
  const listing = await page.evaluate(() => {
    const { FS, _dungeonList, _free, _malloc, UTF8ToString, stringToUTF8 } = window.Module;
    FS.mkdirTree("/stops/dungeons/unreadable");
    for (const name of ["walls1.dat", "pieces1.dat"]) {
      FS.writeFile(`/stops/${name}`, FS.readFile(`/share/vaultrun/${name}`));
      FS.writeFile(`/stops/dungeons/unreadable/${name}`, "no number\n");
    }
    const folder = _malloc(8);
    stringToUTF8("/stops", folder, 8);
    const text = UTF8ToString(_dungeonList(folder));
    _free(folder);
    return text;
  });
  assert.match(listing, /^unreadable\t.*cannot be played: its level files cannot be read \(exit code 106\)$/m);
}

test("games stopped every way, again and again, take no more of the heap than the first round left taken", async () => {
  const page = await openGame(session);
  await stopEveryWay(page, 0);
  const taken = await heapTaken(page);
  for (let round = 1; round <= 10; ++round) await stopEveryWay(page, round);
  const takenAfter = await heapTaken(page);
  assert.ok(takenAfter <= taken, `${takenAfter} bytes taken after ten rounds, ${taken} after the first`);
  assert.deepEqual(page.errors, []);
});
