// The dungeons in the page: listed as `vaultrun --dungeons` lists them (the day's dungeon beside
// the list), each played by choosing it
// or by its link as the native game plays it, and a link to a dungeon there is none of refused.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { nativeGame, nativeScreen, openGame, pastOpening, patienceMs, shippedLevel, startBrowser, startedBy,
  waitForScreen } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

// The native list on a day fixed for both it and the page: a line of name and what it is, then a
// line of the hero's odds, for each; the shipped ones, then the day's dungeon (--daily).
const day = "2026-12-20";
function nativeDungeons() {
  const lines = execFileSync(nativeGame, ["--dungeons"], { encoding: "utf8", env: { ...process.env, VAULTRUN_TODAY: day } })
    .trimEnd().split("\n");
  const dungeons = [];
  for (let n = 0; n < lines.length; n += 2) {
    const [, name, about] = /^(\S+)\s+(.*)$/.exec(lines[n]);
    dungeons.push({ name, about, odds: lines[n + 1].trim() });
  }
  return dungeons;
}

const folderOf = (name) => (name === "vault" ? shippedLevel : join(shippedLevel, "dungeons", name));

test("the page lists the dungeons with what each is and the hero's odds, and the day's, as the native game does", async () => {
  const page = await openGame(session, undefined, null, { day });
  const listed = await page.evaluate(() => [...document.getElementById("dungeon").options].map((option) => option.value));
  const native = nativeDungeons();
  const daily = native.pop();
  assert.equal(daily.name, "--daily");
  await page.waitForFunction(() => document.getElementById("daily-about").textContent !== "");
  assert.equal(await page.textContent("#daily-about"), `${daily.about}. ${daily.odds}.`);
  assert.equal(await page.getAttribute("#daily-link", "href"), "#daily");
  assert.deepEqual(listed, native.map((dungeon) => dungeon.name));
  for (const dungeon of native) {
    await page.selectOption("#dungeon", dungeon.name);
    assert.equal(await page.textContent("#dungeon-about"), `${dungeon.about}. ${dungeon.odds}.`);
    assert.equal(await page.getAttribute("#dungeon-link", "href"), `#dungeon=${dungeon.name}`);
  }
  assert.deepEqual(page.errors, []);
});

test("a dungeon chosen from the list, or opened by its link, plays as the native game plays it", async () => {
  const page = await openGame(session);
  await startedBy(page, () => page.selectOption("#dungeon", "crypt"));
  await page.locator("#screen").focus();
  await pastOpening(page);
  await waitForScreen(page, nativeScreen(folderOf("crypt"), "x", "x", "n"), "the crypt's play screen");

  await startedBy(page, () => page.evaluate(() => { location.hash = "#dungeon=hall"; }));
  await page.locator("#screen").focus();
  await pastOpening(page);
  await waitForScreen(page, nativeScreen(folderOf("hall"), "x", "x", "n"), "the hall's play screen");
  assert.equal(await page.inputValue("#dungeon"), "hall");
  assert.deepEqual(page.errors, []);
});

test("a link to a dungeon there is none of is refused with the names, and nothing plays", async () => {
  const page = await session.browser.newPage({ viewport: { width: 1280, height: 720 } });
  page.setDefaultTimeout(patienceMs);
  await page.goto(`${session.url}#dungeon=nowhere`);
  await page.waitForFunction(() => document.getElementById("dungeon-note").textContent !== "");
  assert.match(await page.textContent("#dungeon-note"), /^There is no dungeon called 'nowhere'; the dungeons are vault, crypt, /);
  assert.equal(await page.evaluate(() => window.vaultrun.frames), 0);
});
