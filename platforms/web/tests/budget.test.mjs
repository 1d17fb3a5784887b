// What a player downloads, held to its budget: the game's module under 200 KB as built, and a
// first visit to the page (every file it and its service worker fetch until the site is kept
// offline) under 150 KB as a server sends it gzip'd, none of the dungeon editor's among them.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { patienceMs, site, startBrowser } from "./support.mjs";
import { serveFolder } from "../serve.mjs";

const moduleBudget = 200 * 1024;
const firstVisitBudget = 150 * 1024;
const kB = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

test("the game's module is under 200 KB as built", (t) => {
  const size = statSync(join(site, "vaultrun.wasm")).size;
  t.diagnostic(`vaultrun.wasm: ${kB(size)}`);
  assert.ok(size < moduleBudget, `vaultrun.wasm is ${kB(size)}, over its ${kB(moduleBudget)}`);
});

test("a first visit fetches under 150 KB gzip, the service worker's keeping included, and nothing of the editor", async (t) => {
  const served = [];
  const server = await serveFolder(site, 0, served);
  const context = await session.browser.newContext();
  try {
    const page = await context.newPage();
    page.setDefaultTimeout(patienceMs);
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
    // The worker is active once it has kept every file of the game.
    await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      while (registration.active.state !== "activated") await new Promise((resolve) => setTimeout(resolve, 50));
    });
    const sent = served.filter((answer) => answer.body);
    const gzip = sent.reduce((sum, answer) => sum + gzipSync(answer.body, { level: 9 }).length, 0);
    const raw = sent.reduce((sum, answer) => sum + answer.body.length, 0);
    t.diagnostic(`${served.length} requests, ${sent.length} with a body: ${kB(raw)}, ${kB(gzip)} gzip; ` +
                 `answered 304: ${served.filter((answer) => answer.status === 304).length}`);
    // The page asks whether its server keeps a daily board; a static host has none and says 404.
    const failed = served.filter((answer) => answer.status >= 400 && answer.path !== "/api/health");
    assert.deepEqual(failed.map((answer) => answer.path), []);
    assert.deepEqual(served.filter((answer) => /editor|walls1|pieces1/.test(answer.path)).map((answer) => answer.path), []);
    assert.ok(sent.some((answer) => answer.path === "/vaultrun.wasm"), "the module was fetched");
    assert.ok(gzip < firstVisitBudget, `the first visit sent ${kB(gzip)} gzip, over its ${kB(firstVisitBudget)}`);
  } finally {
    await context.close();
    server.close();
  }
});
