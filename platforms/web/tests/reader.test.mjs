// The screen for assistive technology: its rows as text in a hidden element, and a live region
// that says what changes in words (the fight's narration, the opening screens, the status panel's
// figures) but not the map's lines redrawn by a step, and nothing on an idle tick.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { intoPlay, loadLevel, openGame, pageScreen, pastOpening, roomLevel, startBrowser, waitForText, watcherLevel } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

const said = (page) => page.evaluate(() => Array.from(document.querySelectorAll("#narration p"), (line) => line.textContent));

test("the hidden text is the screen's; idle ticks and a step say nothing; the status panel is said", async () => {
  const page = await openGame(session);
  await loadLevel(page, roomLevel);
  assert.equal(await page.getAttribute("#narration", "aria-live"), "polite");
  await intoPlay(page, roomLevel);
  assert.equal(await page.textContent("#screen-text"), (await pageScreen(page)).text.join("\n"));
  const inPlay = await said(page);
  assert.match(inPlay.at(-1), /^Hit Pts: 10\nArmor: 2\nWeapon: 3\nGold: 100\nItems:\n1\)\n/);
  assert.match(inPlay[0], /^Vault Run version/, "the banner");
  await page.waitForTimeout(1500);  // six idle ticks
  assert.deepEqual(await said(page), inPlay);
  const frames = await page.evaluate(() => window.vaultrun.frames);
  await page.keyboard.type("6");
  await page.waitForFunction((before) => window.vaultrun.frames > before, frames);
  assert.deepEqual(await said(page), inPlay, "a step said something");
  assert.equal(await page.textContent("#screen-text"), (await pageScreen(page)).text.join("\n"));
});

test("the fight's narration is said line by line as it comes", async () => {
  const page = await openGame(session);
  await loadLevel(page, watcherLevel);
  await pastOpening(page);
  await waitForText(page, /^You swing your sword at the monster\.\.\./);
  const lines = await said(page);
  const approach = lines.indexOf("The monster approaches...");
  assert.ok(approach >= 0, lines.join(" | "));
  assert.equal(lines.at(-1), "You swing your sword at the monster...");
  assert.equal(lines.indexOf("You swing your sword at the monster..."), lines.length - 1, "said once");
});
