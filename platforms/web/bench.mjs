// The page's figures for docs/performance.md: the size of what a player downloads, the time from
// page load to the game's first frame in headless chromium, and the bytes the widget gets per
// frame against a full repaint. Run after ./web.sh and ./test.sh: npm run bench --prefix platforms/web
import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";
import { intoPlay, loadLevel, openGame, pageScreen, roomLevel, site, startBrowser } from "./tests/support.mjs";

const loads = 10;
const kB = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

function sizes() {
  const files = readdirSync(site).map((name) => readFileSync(join(site, name)));
  const of = (name) => readFileSync(join(site, name));
  const single = readFileSync(resolve(site, "../vaultrun.html"));
  const row = (what, bytes) => `| ${what} | ${kB(bytes.raw)} | ${kB(bytes.gzip)} |`;
  const measure = (buffers) => ({
    raw: buffers.reduce((sum, b) => sum + b.length, 0),
    gzip: buffers.reduce((sum, b) => sum + gzipSync(b, { level: 9 }).length, 0),
  });
  console.log("| what | raw | gzip -9 |\n|---|---|---|");
  console.log(row("vaultrun.wasm", measure([of("vaultrun.wasm")])));
  console.log(row("vaultrun.js (the module's JavaScript)", measure([of("vaultrun.js")])));
  console.log(row("vaultrun.data (the levels)", measure([of("vaultrun.data")])));
  console.log(row("xterm.js + addon-webgl.js + xterm.css", measure(["xterm.js", "addon-webgl.js", "xterm.css"].map(of))));
  console.log(row(`the whole site (${files.length} files)`, measure(files)));
  console.log(row("the one-file page", measure([single])));
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function firstFrames(session) {
  const times = [];
  for (let i = 0; i < loads; ++i) {
    const page = await openGame(session);
    times.push(await page.evaluate(() => window.vaultrun.firstFrameMs));
    await page.close();
  }
  console.log(`\npage load to first frame over ${loads} loads: median ${median(times).toFixed(0)} ms, ` +
              `least ${Math.min(...times).toFixed(0)} ms, most ${Math.max(...times).toFixed(0)} ms`);
}

// What frameBytes sends to paint a screen whole: the frame's markers, the wipe, the play modes,
// every cell in order with a colour change where a glyph's colour differs from the one in force
// (a blank takes any), and a line feed and carriage return between rows.
function fullRepaintBytes(screen) {
  const terminalColour = [30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97];
  let bytes = 16 + 11 + 11 + 2 * 24;
  let pen = -1;
  for (let row = 0; row < 25; ++row) {
    const glyphs = Array.from(screen.text[row]);
    for (let column = 0; column < 80; ++column) {
      const colour = glyphs[column] === " " && pen >= 0 ? pen : parseInt(screen.colours[row][column], 16);
      if (colour !== pen) bytes += `\x1b[${terminalColour[colour]}${pen < 0 ? ";40" : ""}m`.length;
      pen = colour;
      bytes += Buffer.byteLength(glyphs[column]);
    }
  }
  return bytes;
}

async function framesOfPlay(session) {
  const page = await openGame(session);
  await loadLevel(page, roomLevel);
  const firstFrame = await page.evaluate(() => window.vaultrun.frameBytes[0]);
  const blank = { text: Array(25).fill(" ".repeat(80)), colours: Array(25).fill("7".repeat(80)) };
  await intoPlay(page, roomLevel);
  const title = await page.evaluate(() => window.vaultrun.frameBytes.slice(1));
  const full = fullRepaintBytes(await pageScreen(page));
  const moves = [];
  for (const key of "66448822") {
    const before = await page.evaluate(() => window.vaultrun.frameBytes.length);
    await page.keyboard.type(key);
    await page.waitForFunction((count) => window.vaultrun.frameBytes.length > count, before);
    moves.push(...await page.evaluate((count) => window.vaultrun.frameBytes.slice(count), before));
  }
  const mean = (values) => (values.reduce((sum, v) => sum + v, 0) / values.length).toFixed(1);
  console.log(`\nfirst frame of a game (the blank screen painted whole): ${firstFrame} B; ` +
              `the same counted as a full repaint: ${fullRepaintBytes(blank)} B`);
  console.log(`banner, credits and prompt to play: ${title.length} frames, ${mean(title)} B a frame`);
  console.log(`hero moves: ${moves.length} frames, ${mean(moves)} B a frame; a full repaint of the play screen: ${full} B`);
  await page.close();
}

sizes();
const session = await startBrowser();
try {
  await firstFrames(session);
  await framesOfPlay(session);
} finally {
  await session.stop();
}
