// The page's own key events give the game the keys a terminal gives: every kind, one after
// another in one game, each checked against the native game's screen after the same keys. The
// line the game reads after Y echoes what it gets, so a typed character shows as the code it
// reached the game as.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { loadLevel, nativeScreen, openGame, roomLevel, startBrowser, waitForExit, waitForScreen } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

// What is pressed in the page, and the keys the native game gets for it (scripted_scene's names).
const keys = [
  ["a digit on the banner", ["5"], ["5"]],
  ["a letter on the credits", ["k"], ["k"]],
  ["Y at the prompt, then a line", ["Shift+Y"], ["Y"]],
  ["a letter in the line", ["a"], ["a"]],
  ["é, code 130", ["é"], ["#130"]],
  ["ü, code 129", ["ü"], ["#129"]],
  ["ñ, code 164", ["ñ"], ["#164"]],
  ["£, code 156", ["£"], ["#156"]],
  ["€ and 中, which code page 437 lacks, are dropped", ["€", "中", "b"], ["b"]],
  ["Backspace", ["Backspace"], ["\b"]],
  ["Enter ends the line", ["Enter"], ["\r"]],
  ["n into play", ["n"], ["n"]],
  // Each move to a square not stood on before, so each screen is new.
  ["the down arrow", ["ArrowDown"], ["down"]],
  ["the digit 2", ["2"], ["2"]],
  ["the capital P", ["Shift+P"], ["P"]],
  ["the right arrow", ["ArrowRight"], ["right"]],
  ["the digit 6", ["6"], ["6"]],
  ["the capital M", ["Shift+M"], ["M"]],
  ["the up arrow", ["ArrowUp"], ["up"]],
  ["the digit 8", ["8"], ["8"]],
  ["the capital H", ["Shift+H"], ["H"]],
  ["the left arrow", ["ArrowLeft"], ["left"]],
  ["the digit 4", ["4"], ["4"]],
];

// A character no key of the US keyboard playwright knows gives, pressed as on a keyboard that has
// it: the browser's own key events, through the DevTools protocol.
async function press(page, cdp, key) {
  if (Array.from(key).length > 1 || key.charCodeAt(0) < 128) return page.keyboard.press(key);
  await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key, text: key, unmodifiedText: key });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key });
}

test("every kind of key reaches the game as the terminal's key; Escape then quits", async () => {
  const page = await openGame(session);
  const cdp = await page.context().newCDPSession(page);
  await loadLevel(page, roomLevel);
  const native = [];
  for (const [what, pressed, nativeKeys] of keys) {
    for (const key of pressed) await press(page, cdp, key);
    // A second apart on the native game's clock: typed at once, the keys past fifteen would be lost.
    native.push(...nativeKeys.map((key) => `${key}@${1000 * (native.length + 1)}`));
    await waitForScreen(page, nativeScreen(roomLevel, ...native), what);
  }
  assert.equal(await page.evaluate(() => window.vaultrun.exitCode), null);
  await page.keyboard.press("Escape");
  assert.equal(await waitForExit(page), 0);
  await waitForScreen(page, nativeScreen(roomLevel, ...native, `\x1b@${1000 * (native.length + 1)}`), "the last screen after Escape");
  assert.deepEqual(page.errors, []);
});
