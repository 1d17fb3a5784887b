// The page and the editor under their Content-Security-Policy: a game played to its end, kept in
// the hall of fame and its recording offered, and the editor opened and drawn on, with not one
// securitypolicyviolation; and the policy is in force (a script put in the page is refused).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { intoPlay, patienceMs, shippedLevel, startBrowser, waitForExit, waitForText } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

// A page whose every violation of its policy is counted from the first script on.
async function watchedPage(path) {
  const context = await session.browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript(() => {
    window.policyViolations = [];
    document.addEventListener("securitypolicyviolation",
      (event) => window.policyViolations.push(`${event.effectiveDirective} ${event.blockedURI}`));
  });
  const page = await context.newPage();
  page.setDefaultTimeout(patienceMs);
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error));
  await page.goto(`${session.url}${path}`);
  return page;
}

const violations = (page) => page.evaluate(() => window.policyViolations);

// A script the page did not ship is refused, and that is a violation seen.
async function assertPolicyInForce(page) {
  await page.evaluate(() => {
    const injected = document.createElement("script");
    injected.textContent = "window.injectedRan = true;";
    document.body.append(injected);
  });
  await page.waitForFunction(() => window.policyViolations.length > 0);
  assert.equal(await page.evaluate(() => window.injectedRan), undefined);
  assert.match((await violations(page)).join("\n"), /^script-src(-elem)? inline$/);
}

test("the page plays a game to its end under its policy, with no violation", async () => {
  const page = await watchedPage("");
  assert.match(await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content"), /script-src 'self' 'wasm-unsafe-eval'/);
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  await page.locator("#screen").focus();
  await intoPlay(page, shippedLevel);
  for (const key of "6688") await page.keyboard.press(key);
  await waitForText(page, /Hit Pts:/);
  await page.keyboard.press("q");
  assert.equal(await waitForExit(page), 0);
  await page.waitForSelector("#ending:not([hidden])");
  await page.waitForSelector("#fame-list :is(button, a, li, tr)");
  assert.match(await page.getAttribute("#save-recording", "href"), /^blob:/);
  await page.click("#play-again");
  await page.waitForFunction(() => window.vaultrun.exitCode === null && document.getElementById("ending").hidden);
  assert.deepEqual(await violations(page), []);
  assert.deepEqual(page.errors, []);
  await assertPolicyInForce(page);
  await page.context().close();
});

test("the editor opens and draws under its policy, with no violation", async () => {
  const page = await watchedPage("editor.html");
  assert.match(await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content"), /default-src 'self'/);
  await page.waitForFunction(() => window.vaultrunEditor?.ready);
  await page.waitForSelector("#map-picture svg");
  const box = await page.locator("#map-marks").boundingBox();
  await page.mouse.click(box.x + box.width / 3, box.y + box.height / 3);
  assert.deepEqual(await violations(page), []);
  assert.deepEqual(page.errors, []);
  await assertPolicyInForce(page);
  await page.context().close();
});
