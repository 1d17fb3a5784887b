// The page and the editor checked by axe-core in Chromium, in a window of 1280 x 800 and on an
// upright phone's touch screen of 390 x 844: no rule of WCAG 2.0, 2.1 or 2.2 (A and AA) nor of
// axe's best practices is broken, with the game running and with the editor ready. The board's
// views are checked where a board serves them (history.test.mjs).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { patienceMs, startBrowser } from "./support.mjs";
import { axeViolations } from "./axe.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

const screens = [
  ["a window of 1280 x 800", { viewport: { width: 1280, height: 800 } }],
  ["an upright phone of 390 x 844", { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 }],
];
const pages = [
  ["the page", "", () => window.vaultrun && window.vaultrun.frames > 0],
  ["the editor", "editor.html", () => window.vaultrunEditor?.ready],
];

test("axe finds no violation on the page or the editor, on either screen", async () => {
  const found = [];
  for (const [screen, settings] of screens) {
    const context = await session.browser.newContext(settings);
    for (const [name, path, ready] of pages) {
      const page = await context.newPage();
      page.setDefaultTimeout(patienceMs);
      await page.goto(`${session.url}${path}`);
      await page.waitForFunction(ready);
      found.push(...(await axeViolations(page)).map((violation) => `${name} on ${screen}: ${violation}`));
      await page.close();
    }
    await context.close();
  }
  assert.deepEqual(found, []);
});
