// The site kept by its service worker: after one visit the page opens and plays with the network
// gone; a new build published is taken on the visit after the one that found it, its cache in
// place of the old.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { intoPlay, patienceMs, shippedLevel, site, startBrowser, waitForAnswer, waitForExit } from "./support.mjs";
import { serveFolder } from "../serve.mjs";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");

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

test("a new build is taken on the visit after it is published; its cache replaces the old one", async () => {
  const published = mkdtempSync(join(tmpdir(), "vaultrun-site-"));
  cpSync(site, published, { recursive: true });
  const server = await serveFolder(published);
  const context = await session.browser.newContext();
  try {
    const page = await context.newPage();
    page.setDefaultTimeout(patienceMs);
    const visit = async () => {
      await page.goto(`http://127.0.0.1:${server.address().port}/`);
      await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
      return page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        return { title: document.title, caches: await caches.keys() };
      });
    };
    const first = await visit();
    assert.equal(first.caches.length, 1);

    // A new build: a page changed, and its worker and gzip'd copies written for it as the build writes them.
    const index = join(published, "index.html");
    writeFileSync(index, readFileSync(index, "utf8").replace("<title>Vault Run</title>", "<title>Vault Run, built anew</title>"));
    execFileSync("node", [join(web, "site_worker.mjs"), published, join(web, "page/service_worker.js")]);
    execFileSync("node", [join(web, "gzip_copies.mjs"), published]);

    const finding = await visit();
    assert.equal(finding.title, "Vault Run", "the visit that finds the new build is still served the kept one");
    // The browser looks for a new worker a moment after the visit; it keeps the new build, then
    // drops the old.
    await waitForAnswer(page, async (old) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] !== old;
    }, first.caches[0], "the new build's cache alone is kept");
    const after = await visit();
    assert.equal(after.title, "Vault Run, built anew");
    assert.equal(after.caches.length, 1);
    assert.notEqual(after.caches[0], first.caches[0]);
  } finally {
    await context.close();
    server.close();
    rmSync(published, { recursive: true, force: true });
  }
});
