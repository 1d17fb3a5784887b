// Play on a phone: a context with touch and a 390 x 844 screen at three device pixels a CSS pixel.
// Taps on the screen go on from the opening screens, the controls walk, quit, answer the prompt (Y
// and N) and go on after a fight; the screen and the controls fit the phone upright and turned; on a
// desktop the controls are not shown.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { assertScreenFills, loadLevel, nativeScreen, openGame, patienceMs, roomLevel, screenFit, shippedLevel, startBrowser, waitForExit,
  waitForScreen, waitForText, watcherLevel } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

const upright = { width: 390, height: 844 };
const turned = { width: 844, height: 390 };

const openPhone = () => openGame(session, null, { viewport: upright, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });

// Where the canvas and every control are, in CSS pixels, and the canvas's device pixels.
function layout(page) {
  return page.evaluate(() => {
    const box = (element) => element.getBoundingClientRect().toJSON();
    const canvas = document.getElementById("canvas");
    return {
      canvas: box(canvas), deviceWidth: canvas.width, deviceHeight: canvas.height,
      room: box(document.getElementById("screen")),
      controls: Array.from(document.querySelectorAll("#touch button"), (button) => ({ name: button.ariaLabel, ...box(button) })),
    };
  });
}

function assertFits(shown, viewport, what) {
  for (const thing of [shown.canvas, ...shown.controls])
    assert.ok(thing.left >= 0 && thing.top >= 0 && thing.right <= viewport.width && thing.bottom <= viewport.height,
      `${what}: ${JSON.stringify(thing)} is not inside ${viewport.width} x ${viewport.height}`);
}

test("upright and turned, the screen and the controls fit the phone; taps go on and N answers the prompt", async () => {
  const page = await openPhone();
  const names = (await layout(page)).controls.map((control) => control.name);
  assert.deepEqual(names.sort(), ["Enter", "N", "Y", "east", "north", "quit", "south", "west"]);
  await page.tap("#canvas");
  await waitForScreen(page, nativeScreen(shippedLevel, "\r"), "the credits after a tap");
  await page.tap("#canvas");
  await waitForScreen(page, nativeScreen(shippedLevel, "\r", "\r"), "the prompt after a tap");
  await page.getByRole("button", { name: "N", exact: true }).tap();
  await waitForScreen(page, nativeScreen(shippedLevel, "\r", "\r", "N"), "the play screen after N");

  const standing = await layout(page);
  assertFits(standing, upright, "upright");
  assertScreenFills(await screenFit(page), "upright");
  const lowestScreen = standing.canvas.bottom;
  assert.ok(standing.controls.every((control) => control.top >= lowestScreen), "the controls are under the screen");

  await page.setViewportSize(turned);
  // The page fits its screen again on the resize, before the next frame is drawn.
  await page.waitForFunction(() => window.innerWidth === 844);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const lying = await layout(page);
  assertFits(lying, turned, "turned");
  assertScreenFills(await screenFit(page), "turned");
  assert.ok(lying.controls.every((control) => control.left >= lying.canvas.right), "the controls are beside the screen");
  assert.deepEqual(page.errors, []);
});

test("Y answers the prompt with the instructions, and Enter goes on from them to play", async () => {
  const page = await openPhone();
  await page.tap("#canvas");
  await page.tap("#canvas");
  await page.getByRole("button", { name: "Y", exact: true }).tap();
  const afterYes = nativeScreen(shippedLevel, "\r@1000", "\r@2000", "Y@3000");
  await waitForScreen(page, afterYes, "the instructions after Y");
  await page.getByRole("button", { name: "Enter" }).tap();
  await waitForScreen(page, nativeScreen(shippedLevel, "\r@1000", "\r@2000", "Y@3000", "\r@4000"), "play after Enter");
  assert.deepEqual(page.errors, []);
});

test("the controls walk the four ways and quit", async () => {
  const page = await openPhone();
  await loadLevel(page, roomLevel);
  const native = [];
  // A second apart on the native game's clock, so none is lost from its type-ahead.
  const step = async (tapped, key, what) => {
    await page.getByRole("button", { name: tapped, exact: true }).tap();
    native.push(`${key}@${1000 * (native.length + 1)}`);
    await waitForScreen(page, nativeScreen(roomLevel, ...native), what);
  };
  await page.tap("#canvas");
  await page.tap("#canvas");
  native.push("\r@1000", "\r@2000");
  await step("N", "N", "the play screen");
  // Each step to a square not stood on before, so each screen is new.
  for (const [tapped, key] of [["east", "right"], ["east", "right"], ["south", "down"], ["south", "down"], ["west", "left"], ["north", "up"]])
    await step(tapped, key, `the hero after ${tapped}`);
  await page.getByRole("button", { name: "quit" }).tap();
  assert.equal(await waitForExit(page), 0);
  assert.deepEqual(page.errors, []);
});

test("Enter goes on after a fight; a desktop shows no controls", async () => {
  const page = await openPhone();
  await loadLevel(page, watcherLevel);
  await page.tap("#canvas");
  await page.tap("#canvas");
  await page.getByRole("button", { name: "N", exact: true }).tap();
  // Every line of the fight comes after a pause of its own: a long fight takes minutes.
  await waitForText(page, /^(You find \d+ pieces of gold on the monster - Good Job!|You lose!!!)/, 4 * patienceMs);
  const fightEnded = await page.evaluate(() => window.vaultrun.frames);
  await page.getByRole("button", { name: "Enter" }).tap();
  await page.waitForFunction((before) => window.vaultrun.frames > before, fightEnded);
  await waitForText(page, /Hit Pts:/);
  assert.deepEqual(page.errors, []);

  const desktop = await openGame(session);
  assert.equal(await desktop.isVisible("#touch"), false);
});
