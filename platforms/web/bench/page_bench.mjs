// The page's figures for docs/performance.md: the size of what a player downloads, and of what a
// first visit fetches (the service worker's keeping of the site included), the time from page load
// to the game's first frame in headless chromium, the bytes the page hands its screen per frame,
// the size the screen is shown at on a phone upright, a phone turned and a window, and the time the
// page takes to lay a seed's dungeon. Given an older build's site, it measures both in the same run, their loads
// taken in turn, so the two are held side by side on one machine at one moment.
// Run after ./web.sh and ./test.sh:
//     npm run bench --prefix platforms/web [-- OLD_SITE]
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { gzipSync } from "node:zlib";
import { levelText, pastOpening, roomLevel, site, startBrowser, waitForText } from "../tests/support.mjs";
import { serveFolder } from "../serve.mjs";

const loads = 15;
const kB = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const oldSite = process.argv[2];

function measure(folder, names) {
  const buffers = names.map((name) => readFileSync(join(folder, name)));
  return {
    raw: buffers.reduce((sum, b) => sum + b.length, 0),
    gzip: buffers.reduce((sum, b) => sum + gzipSync(b, { level: 9 }).length, 0),
  };
}

function filesOf(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesOf(join(folder, entry.name)) : [join(folder, entry.name)]);
}

const isEditors = (name) => /^(editor|vaultrun-editor\.|walls1\.dat$|pieces1\.dat$)/.test(name);

function sizes(label, folder) {
  const files = filesOf(folder).map((path) => relative(folder, path)).filter((name) => !name.endsWith(".gz"));  // the gzip'd copies are the same files again
  const ofKind = (test) => files.filter(test);
  const rows = [
    ["vaultrun.wasm", ["vaultrun.wasm"]],
    ["vaultrun.js (the module's JavaScript)", ["vaultrun.js"]],
    ["vaultrun.data (the levels)", ["vaultrun.data"]],
    ["the terminal widget (xterm.js, addon-webgl.js, xterm.css)", ofKind((name) => /^(xterm|addon-webgl)/.test(name))],
    ["the page (html, css, its scripts, font, manifest, worker, icon)",
      ofKind((name) => !/^(vaultrun\.(wasm|js|data)|xterm|addon-webgl)/.test(name) && !isEditors(name))],
    ["the dungeon editor (its page, scripts, module, level)", ofKind(isEditors)],
    [`the whole site (${files.length} files)`, files],
  ];
  console.log(`\n${label}: ${folder}\n\n| what | raw | gzip -9 |\n|---|---|---|`);
  for (const [what, names] of rows) {
    if (names.length === 0) continue;
    const size = measure(folder, names);
    console.log(`| ${what} | ${kB(size.raw)} | ${kB(size.gzip)} |`);
  }
  const single = measure(join(folder, ".."), ["vaultrun.html"]);
  console.log(`| the one-file page | ${kB(single.raw)} | ${kB(single.gzip)} |`);
}

// A first visit, as serve.mjs answers it (ETags, and the gzip'd copies the build makes): every
// body sent until the service worker is active, having kept the site (a 304 sends none), counted as
// sent, and as it would be were each file gzip'd -9 on its own (for a site built without copies).
async function firstVisit(browser, label, folder) {
  const served = [];
  const server = await serveFolder(folder, 0, served);
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0, null, { timeout: 60000 });
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    while (registration.active.state !== "activated") await new Promise((resolve) => setTimeout(resolve, 50));
  });
  await page.waitForTimeout(1000);
  const sent = served.filter((answer) => answer.bytes > 0);
  const bytes = sent.reduce((sum, answer) => sum + answer.bytes, 0);
  const fileOf = (answer) => readFileSync(join(folder, answer.path === "/" ? "index.html" : answer.path));
  const raw = sent.reduce((sum, answer) => sum + fileOf(answer).length, 0);
  const gzip = sent.reduce((sum, answer) => sum + (answer.gzip ? answer.bytes : gzipSync(fileOf(answer), { level: 9 }).length), 0);
  console.log(`\n${label}, first visit: ${served.length} requests, ${sent.length} bodies (${sent.filter((answer) => answer.gzip).length} gzip'd), ` +
              `${kB(bytes)} sent; ${kB(raw)} raw, ${kB(gzip)} with each gzip -9; the page fetched ` +
              `${sent.filter((answer) => answer.path === "/" || answer.path === "/index.html").length} times`);
  await context.close();
  server.close();
}

// The screen's box in CSS pixels on each of three screens, and the size it is drawn at.
async function screenSizes(browser, label, url) {
  const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
  const screens = [["390 x 844", { ...phone, viewport: { width: 390, height: 844 } }],
    ["844 x 390", { ...phone, viewport: { width: 844, height: 390 } }], ["1280 x 800", { viewport: { width: 1280, height: 800 } }]];
  for (const [what, options] of screens) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0, null, { timeout: 60000 });
    const box = await page.evaluate(() => {
      const canvas = document.getElementById("canvas");
      const shown = canvas.getBoundingClientRect();
      return { width: shown.width, height: shown.height, pictureWidth: canvas.width, pictureHeight: canvas.height };
    });
    const [width, height] = what.split(" x ").map(Number);
    console.log(`${label}, ${what}: the screen ${box.width.toFixed(0)} x ${box.height.toFixed(0)} ` +
                `(${(100 * box.width / width).toFixed(0)}% of the width, ${(100 * box.height / height).toFixed(0)}% of the height), ` +
                `drawn ${box.pictureWidth} x ${box.pictureHeight}`);
    await context.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function openPage(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(url);
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0, null, { timeout: 60000 });
  return page;
}

// Loads taken in turn, the new page and the old, so a slow moment of the machine falls on both.
async function firstFrames(browser, urls) {
  const times = urls.map(() => []);
  for (let i = 0; i < loads; ++i) {
    for (const [which, url] of urls.entries()) {
      const page = await openPage(browser, url);
      times[which].push(await page.evaluate(() => window.vaultrun.firstFrameMs));
      await page.close();
    }
  }
  const medians = times.map(median);
  console.log(`\npage load to first frame, ${loads} loads each, in turn:`);
  for (const [which, list] of times.entries())
    console.log(`  ${which === 0 ? "this page" : "the old page"}: median ${medians[which].toFixed(0)} ms, ` +
                `least ${Math.min(...list).toFixed(0)} ms, most ${Math.max(...list).toFixed(0)} ms`);
  if (medians.length === 2) console.log(`  ratio this / old: ${(medians[0] / medians[1]).toFixed(2)}`);
}

// The bytes handed to the screen for the first frame, and for each frame of the hero's moves on
// the tests' room level.
async function framesOfPlay(browser, label, url) {
  const page = await openPage(browser, url);
  const [walls, pieces] = levelText(roomLevel);
  await page.evaluate(([w, p]) => window.vaultrun.loadLevel(w, p), [walls, pieces]);
  await page.waitForFunction(() => window.vaultrun.frames > 0);
  const firstFrame = await page.evaluate(() => window.vaultrun.frameBytes[0]);
  await pastOpening(page);  // each key once its screen shows
  await waitForText(page, /Hit Pts:/);
  const moves = [];
  for (const key of "66448822") {
    const before = await page.evaluate(() => window.vaultrun.frameBytes.length);
    await page.keyboard.type(key);
    await page.waitForFunction((count) => window.vaultrun.frameBytes.length > count, before);
    await page.waitForTimeout(300);
    moves.push(...await page.evaluate((count) => window.vaultrun.frameBytes.slice(count), before));
  }
  const mean = (values) => (values.reduce((sum, v) => sum + v, 0) / values.length).toFixed(1);
  console.log(`\n${label}: first frame (every cell) ${firstFrame} B; hero moves: ${moves.length} frames, ` +
              `${mean(moves)} B a frame (least ${Math.min(...moves)}, most ${Math.max(...moves)})`);
  await page.close();
}

// A seed's dungeon laid in the page (every try of the generator, the files written, the odds of
// its monsters), for 10,000 seeds that were not laid before; the browser's clock counts in steps
// of 0.1 ms, so the mean is of the whole run.
async function seedsLaid(browser, label, url) {
  const page = await openPage(browser, url);
  const times = await page.evaluate(async () => {
    // The site sends the page's modules as one script and gives laySeed on window.vaultrun; a
    // site from before sent them one by one.
    const { laySeed } = window.vaultrun.laySeed ? window.vaultrun : await import("./page/seeds.js");
    const taken = [];
    for (let seed = 1000; seed < 11000; ++seed) {
      const start = performance.now();
      laySeed(seed);
      taken.push(performance.now() - start);
    }
    return taken;
  });
  const total = times.reduce((sum, ms) => sum + ms, 0);
  console.log(`
${label}: a seed's dungeon laid, ${times.length} seeds: median ${median(times).toFixed(1)} ms, ` +
              `mean ${(total / times.length).toFixed(2)} ms, slowest ${Math.max(...times).toFixed(1)} ms`);
  await page.close();
}

sizes("this page", site);
if (oldSite) sizes("the old page", oldSite);
const session = await startBrowser();
const oldServer = oldSite ? await serveFolder(oldSite) : null;
const urls = [session.url, ...(oldServer ? [`http://127.0.0.1:${oldServer.address().port}/`] : [])];
try {
  await firstVisit(session.browser, "this page", site);
  if (oldSite) await firstVisit(session.browser, "the old page", oldSite);
  await firstFrames(session.browser, urls);
  await framesOfPlay(session.browser, "this page", urls[0]);
  await seedsLaid(session.browser, "this page", urls[0]);
  if (oldServer) await framesOfPlay(session.browser, "the old page", urls[1]);
  if (oldServer) await seedsLaid(session.browser, "the old page", urls[1]);
  console.log("");
  await screenSizes(session.browser, "this page", urls[0]);
  if (oldServer) await screenSizes(session.browser, "the old page", urls[1]);
} finally {
  await session.stop();
  if (oldServer) oldServer.close();
}
