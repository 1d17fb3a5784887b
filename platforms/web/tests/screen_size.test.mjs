// The screen fills the space the page gives it, in its 8:5 shape and drawn sharp, on the three
// screens players meet most: a phone upright (the full width), a phone turned (most of the height,
// the controls beside it) and a window (900 pixels wide or more beside the side panel). The
// fullscreen button gives the screen the whole display and takes it back, and on a phone asks for
// landscape. The pictures of each size in docs/browser.md are taken here.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join, resolve } from "node:path";
import { assertScreenFills, intoPlay, openGame, screenFit, shippedLevel, site, startBrowser } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
const screens = [
  { what: "a phone upright", picture: "play-on-phone.png", context: { ...phone, viewport: { width: 390, height: 844 } },
    goal: ({ shown }) => assert.equal(shown.width, 390, `the screen is ${shown.width} of 390 wide`) },
  { what: "a phone turned", picture: "play-on-phone-turned.png", context: { ...phone, viewport: { width: 844, height: 390 } },
    goal: ({ shown, controls }) => {
      assert.ok(shown.height >= 0.85 * 390, `the screen is ${shown.height} of 390 high`);
      assert.ok(controls.every((box) => box.left >= shown.right), "the controls are beside the screen");
    } },
  { what: "a window", picture: "play-in-browser.png", context: { viewport: { width: 1280, height: 800 } },
    goal: ({ shown, aside }) => {
      assert.ok(shown.width >= 900, `the screen is ${shown.width} wide`);
      assert.ok(shown.right <= aside.left, "the screen is beside the side panel");
    } },
];

const open = (contextSettings) => openGame(session, null, contextSettings);

async function where(page) {
  const fit = await screenFit(page);
  const boxes = await page.evaluate(() => ({
    aside: document.querySelector("aside").getBoundingClientRect().toJSON(),
    controls: Array.from(document.querySelectorAll("#touch:not([hidden]) button"), (button) => button.getBoundingClientRect().toJSON()),
  }));
  return { ...fit, ...boxes };
}

test("on each screen the screen takes the space it is given, sharp, as its goal asks", async (t) => {
  for (const { what, picture, context, goal } of screens) {
    const page = await open(context);
    await intoPlay(page, shippedLevel);
    const shown = await where(page);
    t.diagnostic(`${what}: the screen ${shown.shown.width.toFixed(1)} x ${shown.shown.height.toFixed(1)} CSS pixels, ` +
                 `drawn ${shown.pictureWidth} x ${shown.pictureHeight}`);
    assertScreenFills(shown, what);
    goal(shown);
    await page.screenshot({ path: join(resolve(site, ".."), picture) });
    assert.deepEqual(page.errors, [], what);
    await page.context().close();
  }
});

// The browser's own lock needs a real phone; here the page's asking for it is what is seen.
test("on a phone the fullscreen button asks the display to turn to landscape; in a window it does not", async () => {
  for (const [what, settings, wanted] of [["a phone", screens[0].context, ["landscape"]], ["a window", screens[2].context, []]]) {
    const context = await session.browser.newContext(settings);
    await context.addInitScript(() => {
      window.orientationsAsked = [];
      if (screen.orientation) screen.orientation.lock = async (orientation) => { window.orientationsAsked.push(orientation); };
    });
    const page = await context.newPage();
    await page.goto(session.url);
    await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
    await page.getByRole("button", { name: "Fullscreen" }).click();
    await page.waitForFunction(() => document.fullscreenElement !== null);
    // The turn is asked for once the page is fullscreen; one not asked must not come a moment later.
    await page.waitForFunction((count) => window.orientationsAsked.length >= count, wanted.length);
    await page.waitForTimeout(100);
    assert.deepEqual(await page.evaluate(() => window.orientationsAsked), wanted, what);
    await context.close();
  }
});

test("the fullscreen button gives the screen the whole display, and takes it back", async () => {
  const page = await open({ viewport: { width: 1280, height: 800 } });
  const before = await screenFit(page);
  await page.getByRole("button", { name: "Fullscreen" }).click();
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById("play"));
  await page.waitForFunction((width) => document.getElementById("canvas").getBoundingClientRect().width > width, before.shown.width);
  const whole = await screenFit(page);
  assertScreenFills(whole, "in fullscreen");
  assert.equal(await page.getAttribute("#fullscreen", "aria-pressed"), "true");
  await page.getByRole("button", { name: "Leave fullscreen" }).click();
  await page.waitForFunction(() => document.fullscreenElement === null);
  await page.waitForFunction((width) => document.getElementById("canvas").getBoundingClientRect().width === width, before.shown.width);
  assert.deepEqual(page.errors, []);
});
