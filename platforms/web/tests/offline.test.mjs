// The site kept by its service worker: after one visit the page opens and plays with the network gone.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { intoPlay, patienceMs, shippedLevel, startBrowser, waitForExit } from "./support.mjs";

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

test("once visited, the page opens and plays offline", async () => {
  const context = await session.browser.newContext();
  const page = await context.newPage();
  page.setDefaultTimeout(patienceMs);
  await page.goto(session.url);
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  const cacheName = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return (await caches.keys()).join();
  });
  assert.match(cacheName, /^vaultrun-[0-9a-f]{16}$/);

  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  await intoPlay(page, shippedLevel);
  await page.keyboard.type("q");
  assert.equal(await waitForExit(page), 0);
  await context.close();
});
