// What a player downloads, held to its budget: the game's module at most 150 KB as built, the
// dungeon editor's at most 220 KB, and a first visit to the page (every file it and its service
// worker fetch until the site is kept offline) at most 110 KB as the browser fetches it from a
// server that sends the gzip'd copies, none of the dungeon editor's among them. (The page came to
// 98.7 KB; live games, the player's key and the names' check have since added about 9 KB, which
// are yet to be won back.)
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, statSync } from "node:fs";
import { join } from "node:path";
import { patienceMs, site, startBrowser } from "./support.mjs";
import { serveFolder } from "../serve.mjs";

const moduleBudget = 150 * 1024;
const editorBudget = 220 * 1024;
const firstVisitBudget = 110 * 1024;
const kB = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.stop(); });

test("the game's module is at most 150 KB as built, the editor's at most 220 KB", (t) => {
  for (const [name, budget] of [["vaultrun.wasm", moduleBudget], ["vaultrun-editor.wasm", editorBudget]]) {
    const size = statSync(join(site, name)).size;
    t.diagnostic(`${name}: ${kB(size)}`);
    assert.ok(size <= budget, `${name} is ${kB(size)}, over its ${kB(budget)}`);
  }
});

test("a first visit fetches at most 110 KB, gzip'd, the page once, the service worker's keeping included, and nothing of the editor", async (t) => {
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
    const sent = served.filter((answer) => answer.bytes > 0);
    const bytes = sent.reduce((sum, answer) => sum + answer.bytes, 0);
    t.diagnostic(`${served.length} requests, ${sent.length} with a body: ${kB(bytes)}, ` +
                 `${sent.filter((answer) => answer.gzip).length} of them gzip'd; answered 304: ${served.filter((answer) => answer.status === 304).length}`);
    // The page asks whether its server keeps a daily board; a static host has none and says 404.
    const failed = served.filter((answer) => answer.status >= 400 && answer.path !== "/api/health");
    assert.deepEqual(failed.map((answer) => answer.path), []);
    assert.deepEqual(served.filter((answer) => /editor|walls1|pieces1/.test(answer.path)).map((answer) => answer.path), []);
    assert.ok(sent.some((answer) => answer.path === "/vaultrun.wasm"), "the module was fetched");
    const hasCopy = (answer) => existsSync(join(site, `${answer.path === "/" ? "/index.html" : answer.path}.gz`));
    assert.deepEqual(sent.filter((answer) => !answer.gzip && hasCopy(answer)).map((answer) => answer.path), [],
                     "every file with a gzip'd copy is sent gzip'd");
    const pages = sent.filter((answer) => answer.path === "/" || answer.path === "/index.html");
    assert.equal(pages.length, 1, `the page is fetched once: ${pages.map((answer) => answer.path)}`);
    assert.ok(bytes <= firstVisitBudget, `the first visit sent ${kB(bytes)}, over its ${kB(firstVisitBudget)}`);
  } finally {
    await context.close();
    server.close();
  }
});
