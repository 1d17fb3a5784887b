// The page fits the window it is shown in, measured by its boxes: at 1280 x 800 and on an upright
// phone of 390 x 844, while a game plays and at its end, nothing scrolls sideways and no box
// reaches past the window; the ending's buttons stand in one column, of one width; a disabled button
// looks it; on a touch screen the keyboard's table is not shown; on an upright phone the status
// panel's figures are shown under the screen at a size to read.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { boxesOutside, intoPlay, openGame, shippedLevel, startBrowser, waitForExit } from "./support.mjs";

const upright = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

test("at 1280 x 800 and 390 x 844 no box reaches past the window, in play and at the end", async () => {
  for (const [what, viewport, settings] of [["1280 x 800", { width: 1280, height: 800 }, null], ["390 x 844", null, upright]]) {
    const page = await openGame(session, viewport, settings);
    assert.deepEqual(await boxesOutside(page), [], `${what}, in play`);
    await page.keyboard.press("Control+c");
    await waitForExit(page);
    await page.evaluate(() => { for (const id of ["copy-replay-link", "keep-replay"]) document.getElementById(id).hidden = false; });
    assert.deepEqual(await boxesOutside(page), [], `${what}, at the end`);
    const buttons = await page.$$eval("#ending-actions > :not([hidden])", (shown) => shown.map((one) => one.getBoundingClientRect().toJSON()));
    assert.ok(buttons.length >= 2, `${what}: ${buttons.length} buttons at the end`);
    for (const box of buttons) {
      assert.ok(Math.abs(box.left - buttons[0].left) < 1 && Math.abs(box.width - buttons[0].width) < 1,
        `${what}: the ending's buttons not aligned: ${JSON.stringify(buttons.map(({ left, width }) => [left, width]))}`);
      assert.ok(Math.abs(box.height - buttons[0].height) < 1, `${what}: the ending's buttons of unlike heights`);
    }
    await page.context().close();
  }
});

test("a disabled button is grey with no hand; on a touch screen the keyboard's table is not shown", async () => {
  const page = await openGame(session, { width: 1280, height: 800 });
  const looks = (id) => page.$eval(id, (button) => { const style = getComputedStyle(button); return [style.backgroundColor, style.cursor]; });
  const enabled = await looks("#play-again");
  await page.$eval("#play-again", (button) => { button.disabled = true; });
  const disabled = await looks("#play-again");
  assert.notEqual(disabled[0], enabled[0]);
  assert.notEqual(disabled[1], "pointer");
  assert.equal(await page.isVisible("#keys"), true, "the keys' table without touch");
  const phone = await openGame(session, null, upright);
  assert.equal(await phone.isVisible("#keys"), false, "the keys' table on a touch screen");
  await intoPlay(phone, shippedLevel);
  await phone.waitForFunction(() => document.getElementById("status-figures").textContent !== "");
  assert.equal(await phone.textContent("#status-figures"), "Hit Pts: 10   Armor: 2   Weapon: 3   Gold: 100");
  assert.ok(await phone.isVisible("#status-figures"));
  const size = await phone.$eval("#status-figures", (shown) => parseFloat(getComputedStyle(shown).fontSize));
  assert.ok(size >= 14, `the phone's figures are ${size} px`);
  assert.deepEqual(await boxesOutside(phone), [], "the phone with its figures");
  await phone.context().close();
  assert.equal(await page.isVisible("#status-figures"), false, "the figures beside a screen large enough to read");
  await page.close();
});
