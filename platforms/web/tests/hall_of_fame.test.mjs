// The hall of fame in the page: every game played there kept in the browser's storage, listed in
// the terminal's own words (held against `vaultrun --scores` over the same recordings, so its
// figures are what their replays give), this dungeon's first, watched and linked from the list; a
// linked game kept only when the player asks; two tabs' games ended at once both kept; a damaged or
// foreign record passed over with a warning and left in place; storage that cannot be used changing
// nothing of the game.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { loadLevel, nativeGame, pastOpening, patienceMs, startBrowser, startedBy, waitForExit, waitForText,
  watcherLevel } from "./support.mjs";

const firstBlowTold = /You (hit \d+ times?|wildly swing and miss)\.\.\./;

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

// A tab of this browser context (whose storage its tabs share) with the game started.
async function openTab(context) {
  const page = await context.newPage();
  page.setDefaultTimeout(patienceMs);
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error));
  await page.goto(session.url);
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  return page;
}

// The watcher's monster fights the hero; broken off once the first blow is told.
async function playUntilFight(page) {
  await loadLevel(page, watcherLevel);
  await pastOpening(page);
  await waitForText(page, firstBlowTold);
}

async function playFight(page) {
  await playUntilFight(page);
  await page.keyboard.press("Control+c");
  assert.equal(await waitForExit(page), 255);
}

// A few steps in the first dungeon of the list, chosen by its link, then quit.
async function playWalk(page) {
  await startedBy(page, () => page.evaluate(() => { location.hash = `#dungeon=${document.getElementById("dungeon").value}`; }));
  await pastOpening(page);
  await waitForText(page, /Hit Pts:/);
  await page.keyboard.type("6622q");
  assert.equal(await waitForExit(page), 0);
}

// Every record of the page's storage: its key, and its recording's bytes where it has one.
function storedRecords(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open("vaultrun", 1);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const store = request.result.transaction("games").objectStore("games");
      const keys = store.getAllKeys();
      const values = store.getAll();
      values.onsuccess = () => {
        resolve(keys.result.map((key, n) => ({ key, bytes: values.result[n].recording ? Array.from(values.result[n].recording) : null })));
        request.result.close();
      };
    };
  }));
}

const hallRows = (page) => page.$$eval("#fame-list .fame-game pre", (rows) => rows.map((row) => row.textContent));
const sections = (page) => page.$$eval("#fame-list h3", (titles) => titles.map((title) => title.textContent));

async function waitForRows(page, count) {
  await page.waitForFunction((wanted) => document.querySelectorAll("#fame-list .fame-game").length === wanted, count);
  return hallRows(page);
}

// `vaultrun --scores` over a data folder holding these records' recordings under their names: its
// game lines, the rank and the recording's path cut off.
function terminalScores(records) {
  const folder = mkdtempSync(join(tmpdir(), "vaultrun-page-kept-"));
  try {
    for (const { key, bytes } of records) writeFileSync(join(folder, key), Buffer.from(bytes));
    const listed = spawnSync(nativeGame, ["--scores"], { env: { ...process.env, VAULTRUN_DATA: folder }, encoding: "utf8" });
    assert.equal(listed.status, 0, listed.stderr);
    return listed.stdout.split("\n").slice(1).filter(Boolean).map((line) => line.slice(4, line.lastIndexOf("  ")));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test("each game played is kept and listed as the terminal lists it, this dungeon's first; watched, linked, kept over a reload", async () => {
  const context = await session.browser.newContext();
  const page = await openTab(context);
  assert.equal(await page.isVisible("#fame-none"), true);
  await playFight(page);
  assert.match(await page.textContent("#fame-note"), /^Kept: broke off, \d+ gold, \d+ fights? won in own [0-9a-f]{6}: your first game there\.$/);
  await playWalk(page);
  const shippedName = await page.$eval("#dungeon", (choice) => choice.value);
  assert.match(await page.textContent("#fame-note"), new RegExp(`^Kept: \\d+ gold, 0 fights won in ${shippedName}: your first game there\\.$`));
  await waitForRows(page, 2);
  assert.deepEqual(await sections(page), [`In ${shippedName}`, "Other dungeons"]);

  const records = await storedRecords(page);
  assert.equal(records.length, 2);
  assert.ok(records.every(({ key }) => /^\d{8}-\d{6}-[0-9a-f]{8}\.vrr$/.test(key)), JSON.stringify(records.map(({ key }) => key)));
  // The same figures, words and order as the terminal's, each section ranked from 1.
  const shown = (await hallRows(page)).map((row) => row.slice(4));
  assert.deepEqual([...shown].sort(), terminalScores(records).sort());
  assert.deepEqual((await hallRows(page)).map((row) => row.slice(0, 4)), ["   1", "   1"]);

  // Kept over a reload, in the same order; the fight watched from its row, and not kept again.
  await page.reload();
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  const fight = (await waitForRows(page, 2)).findIndex((row) => /broke off/.test(row));
  await page.locator("#fame-list .fame-game").nth(fight).getByText("Watch").click();
  await waitForText(page, firstBlowTold);
  assert.equal(await waitForExit(page), 255);
  assert.match(await page.textContent("#ending-text"), /^The replay of the kept game \d{8}-\d{6}-[0-9a-f]{8}\.vrr is over: the player (quit|broke off with Ctrl-C,) with \d+ gold/);
  assert.equal(await page.isVisible("#keep-replay"), false);
  assert.equal((await storedRecords(page)).length, 2);

  // Its link replays it in another browser, which keeps it only when asked.
  await page.locator("#fame-list .fame-game").nth(fight).getByText("Copy a link").click();
  await page.waitForFunction(() => document.getElementById("fame-link").value !== "");
  const link = await page.inputValue("#fame-link");
  assert.match(link, /#replay=/);
  const elsewhere = await session.browser.newContext();
  const other = await elsewhere.newPage();
  other.setDefaultTimeout(patienceMs);
  other.errors = [];
  other.on("pageerror", (error) => other.errors.push(error));
  await other.goto(link);
  await other.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  assert.equal(await waitForExit(other), 255);
  assert.equal(await other.isVisible("#keep-replay"), true);
  assert.deepEqual(await storedRecords(other), []);
  assert.equal(await other.isVisible("#fame-none"), true);
  await other.click("#keep-replay");
  // Named by when it was kept there, its figures and words the same.
  const played = / \d{4}-\d\d-\d\d \d\d:\d\d$/;
  assert.equal((await waitForRows(other, 1))[0].slice(4).replace(played, ""), shown[fight].replace(played, ""));
  await other.waitForFunction(() => document.getElementById("fame-note").textContent.startsWith("Kept: broke off"));
  const kept = await storedRecords(other);
  assert.equal(kept.length, 1);
  const fightName = await page.locator("#fame-list .fame-game").nth(fight).getAttribute("data-name");
  assert.deepEqual(kept[0].bytes, records.find(({ key }) => key === fightName).bytes);
  assert.deepEqual([...page.errors, ...other.errors], []);
  await elsewhere.close();
  await context.close();
});

test("two tabs ending games at the same moment both keep theirs", async () => {
  const context = await session.browser.newContext();
  // Each tab's game is brought to its fight while that tab is the one in front.
  const tabs = [];
  for (let n = 0; n < 2; ++n) {
    const tab = await openTab(context);
    await playUntilFight(tab);
    tabs.push(tab);
  }
  await Promise.all(tabs.map((tab) => tab.keyboard.press("Control+c")));
  for (const tab of tabs) assert.equal(await waitForExit(tab), 255);
  await tabs[0].waitForFunction(() => document.getElementById("fame-note").textContent.startsWith("Kept:"));
  await tabs[1].waitForFunction(() => document.getElementById("fame-note").textContent.startsWith("Kept:"));
  // Each tab says "Kept:" before its store is written; the two writes are waited for.
  for (const deadline = Date.now() + patienceMs; (await storedRecords(tabs[0])).length < 2 && Date.now() < deadline;)
    await tabs[0].waitForTimeout(50);
  assert.equal((await storedRecords(tabs[0])).length, 2);
  await tabs[0].reload();
  assert.equal((await waitForRows(tabs[0], 2)).length, 2);
  assert.deepEqual([...tabs[0].errors, ...tabs[1].errors], []);
  await context.close();
});

test("a damaged or foreign record is passed over with a warning naming it and left in place", async () => {
  const context = await session.browser.newContext();
  const page = await openTab(context);
  await playFight(page);
  await waitForRows(page, 1);
  const good = (await storedRecords(page))[0];
  const cut = good.bytes.slice(0, good.bytes.length - 40);
  await page.evaluate(([cutBytes]) => new Promise((resolve) => {
    indexedDB.open("vaultrun", 1).onsuccess = (event) => {
      const transaction = event.target.result.transaction("games", "readwrite");
      const store = transaction.objectStore("games");
      store.put({ recording: new Uint8Array(cutBytes) }, "20200101-000000-0000000a.vrr");
      store.put({ recording: new TextEncoder().encode("1 1 1 1\r\n") }, "20200101-000000-0000000b.vrr");
      store.put("a note of another page", "notes");
      store.put({ recording: new Uint8Array(cutBytes) }, "../index.txt");
      transaction.oncomplete = resolve;
    };
  }), [cut]);
  await page.reload();
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  assert.equal((await waitForRows(page, 1)).length, 1);
  const warnings = (await page.textContent("#fame-warnings")).split("\n");
  assert.equal(warnings.length, 4, warnings.join("\n"));
  for (const name of ["20200101-000000-0000000a.vrr", "20200101-000000-0000000b.vrr", "\"notes\"", "\"../index.txt\""])
    assert.equal(warnings.filter((line) => line.includes(name) && line.endsWith("(left as it is)")).length, 1, `${name}:\n${warnings.join("\n")}`);
  assert.equal((await storedRecords(page)).length, 5, "a record passed over was deleted");
  assert.deepEqual(page.errors, []);
  await context.close();
});

// Ways a browser's storage refuses: IndexedDB not to be opened at all (a private window), or
// opened and every write refused (its quota spent).
const refusals = [
  ["cannot be opened", () => { IDBFactory.prototype.open = () => { throw new DOMException("refused here", "InvalidStateError"); }; },
    /^Kept: broke off, .*: your first game there\. Games are not kept in this browser: its storage cannot be opened \(refused here\)\. It is kept until the page is closed\.$/],
  ["refuses every write", () => { IDBObjectStore.prototype.add = () => { throw new DOMException("the quota is spent", "QuotaExceededError"); }; },
    /^Kept: broke off, .*: your first game there\. This game is not kept in the browser's storage \(the quota is spent\); it is kept until the page is closed\.$/],
];

test("storage that cannot be used changes nothing of the game; the page says so in a line", async () => {
  for (const [what, refuse, said] of refusals) {
    const context = await session.browser.newContext();
    await context.addInitScript(refuse);
    const page = await openTab(context);
    await playFight(page);
    assert.match(await page.textContent("#ending-text"), /^You broke off with Ctrl-C, with \d+ gold and (1 fight|\d+ fights) won\.$/, what);
    await page.waitForFunction(() => document.getElementById("fame-note").textContent.startsWith("Kept:"));
    assert.match(await page.textContent("#fame-note"), said, what);
    assert.equal((await hallRows(page)).length, 1, what);
    assert.deepEqual(page.errors, [], what);
    await context.close();
  }
});
