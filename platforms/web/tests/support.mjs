// What the page's tests share: the built site served on 127.0.0.1 by a server of the test's own,
// Debian's chromium driven by playwright-core, the canvas's screen read cell by cell (glyph and
// colour), and the screen the native game shows for the same level and keys (scripted_scene), or
// the last screen of the native game itself played in tmux, to hold the page against.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import assert from "node:assert/strict";
import { chromium } from "playwright-core";
import { serveFolder } from "../serve.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
export const site = process.env.VAULTRUN_SITE || join(root, "build-web/site");
export const shippedLevel = join(root, "data");
export const roomLevel = join(root, "tests/e2e/room_level");        // walls and furniture, no monster
export const watcherLevel = join(root, "tests/e2e/watcher_level");  // the same room, a monster in sight
const scriptedScene = process.env.VAULTRUN_SCRIPTED_SCENE || join(root, "build/bin/scripted_scene");
export const nativeGame = process.env.VAULTRUN_BINARY || join(root, "build/bin/vaultrun");
export const levelTool = process.env.VAULTRUN_LEVEL_TOOL || join(root, "build/bin/vaultrun-level");
export const serverBinary = process.env.VAULTRUN_SERVER || join(dirname(levelTool), "vaultrun-server");
const rendererCheck = process.env.VAULTRUN_RENDERER_CHECK || join(root, "build/bin/renderer_check");

// The network is closed here, so nothing in the browser may try to reach it.
const quietFlags = ["--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--no-first-run", "--disable-quic"];

function chromiumPath() {
  if (process.env.VAULTRUN_CHROMIUM) return process.env.VAULTRUN_CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
}

// The server and the browser for one test file; stop() ends both.
export async function startBrowser() {
  for (const needed of [join(site, "index.html"), scriptedScene, nativeGame, rendererCheck, levelTool])
    if (!existsSync(needed)) throw new Error(`${needed} is missing: run ./web.sh and ./test.sh first`);
  const server = await serveFolder(site);
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: quietFlags });
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    url,
    browser,
    async stop() {
      await browser.close();
      server.close();
    },
  };
}

// A fresh page with the game started on the shipped level: in a window of this size, or in a
// browser context of these settings of its own (a phone's: its screen, touch, its pixels). Its
// address may carry a link (fragment), and its today may be another day (YYYY-MM-DD).
export async function openGame(session, viewport = { width: 1280, height: 720 }, contextSettings = null,
  { fragment = "", day = null } = {}) {
  const page = contextSettings ? await (await session.browser.newContext(contextSettings)).newPage()
    : await session.browser.newPage({ viewport });
  page.setDefaultTimeout(patienceMs);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  page.errors = errors;
  if (day !== null) await fixTheDay(page, day);
  await page.goto(`${session.url}${fragment}`);
  await page.waitForFunction(() => window.vaultrun && window.vaultrun.frames > 0);
  return page;
}

// The page takes today from a Date made without a time; here that is noon UTC of the day. Only such
// a Date is fixed, so the game's own clock (performance.now, Date.now) goes on as it would.
async function fixTheDay(page, day) {
  await page.addInitScript((noon) => {
    const RealDate = Date;
    window.Date = class extends RealDate {
      constructor(...given) { super(...(given.length > 0 ? given : [noon])); }
    };
  }, Date.parse(`${day}T12:00:00Z`));
}

// A folder of the native generator's files of this seed, as `vaultrun-level generate` writes them.
export function generatedLevel(seed) {
  const folder = mkdtempSync(join(tmpdir(), `vaultrun-seed-${seed}-`));
  execFileSync(levelTool, ["generate", "--seed", String(seed), folder], { stdio: "ignore" });
  return folder;
}

export function levelText(folder) {
  return ["walls1.dat", "pieces1.dat"].map((name) => readFileSync(join(folder, name), "latin1"));
}

// Restarts the page's game on the level in this folder; resolves once it has started.
export async function loadLevel(page, folder) {
  const [walls, pieces] = levelText(folder);
  await page.evaluate(([w, p]) => window.vaultrun.loadLevel(w, p), [walls, pieces]);
}

// A level folder of our own with these files' texts.
export function levelFolder(walls, pieces) {
  const folder = mkdtempSync(join(tmpdir(), "vaultrun-level-"));
  writeFileSync(join(folder, "walls1.dat"), walls, "latin1");
  writeFileSync(join(folder, "pieces1.dat"), pieces, "latin1");
  return folder;
}

// The screen the native game leaves after these keys on this level: 25 rows of text, 25 of colour digits.
export function nativeScreen(folder, ...keys) {
  const lines = execFileSync(scriptedScene, [folder, ...keys], { encoding: "utf8" }).split("\n");
  return { text: lines.slice(0, 25), colours: lines.slice(25, 50) };
}

// What each code-page-437 code shows, as Unicode: the native game's screens are written so.
const cp437 = Array.from(" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0");

// The canvas's 25 rows, from window.vaultrun.cells(), as text and as the game's colour digits.
export async function pageScreen(page) {
  const cells = await page.evaluate(() => window.vaultrun.cells());
  return {
    text: cells.map((row) => row.map(([code]) => cp437[code]).join("")),
    colours: cells.map((row) => row.map(([, fg]) => fg.toString(16)).join("")),
  };
}

const isBlank = (glyph) => glyph === " " || glyph === "\0";

// Where the page's screen looks different: another glyph, or another colour of a glyph that is
// no blank (a blank on black shows no colour).
export function differences(wanted, shown) {
  const found = [];
  for (let row = 0; row < 25; ++row) {
    const want = Array.from(wanted.text[row]);
    const got = Array.from(shown.text[row]);
    for (let column = 0; column < 80; ++column) {
      const sameGlyph = want[column] === got[column] || (isBlank(want[column]) && isBlank(got[column]));
      const sameColour = isBlank(want[column]) || wanted.colours[row][column] === shown.colours[row][column];
      if (!sameGlyph || !sameColour)
        found.push(`row ${row + 1} column ${column + 1}: wanted "${want[column]}" in ${wanted.colours[row][column]}, ` +
                   `shown "${got[column]}" in ${shown.colours[row][column]}`);
    }
  }
  return found;
}

// How long a wait lasts before it counts as a failure. A page on a busy machine of two cores took
// more than 10 s to load and start; a wait that succeeds costs no more for being long.
export const patienceMs = 60000;

// Polls the page until every cell looks as wanted; fails with the cells that never did.
export async function waitForScreen(page, wanted, what, timeoutMs = patienceMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const shown = await pageScreen(page);
    const found = differences(wanted, shown);
    if (found.length === 0) return;
    if (Date.now() > deadline)
      throw new Error(`the page never showed ${what}; ${found.length} cells differ:\n${found.slice(0, 10).join("\n")}\n` +
                      shown.text.join("\n"));
    await page.waitForTimeout(50);
  }
}

// Polls a question the page answers with a promise (as the Cache API does, which waitForFunction
// does not wait on) until the answer is true.
export async function waitForAnswer(page, question, argument, what) {
  for (const deadline = Date.now() + patienceMs; !(await page.evaluate(question, argument));) {
    if (Date.now() > deadline) throw new Error(`the page never answered yes: ${what}`);
    await page.waitForTimeout(100);
  }
}

export async function waitForExit(page) {
  await page.waitForFunction(() => window.vaultrun.exitCode !== null, null, { timeout: patienceMs });
  return page.evaluate(() => window.vaultrun.exitCode);
}

export const frames = (page) => page.evaluate(() => window.vaultrun.frames);

export async function rowOf(page, row) {
  return (await pageScreen(page)).text[row - 1];
}

// What tells the opening screens apart: the banner's last row, the credits' second line, the question.
export const bannerText = /▀▀▀▀▀▀▀▀▀▀▀▀███▀▀▀▀▀▀▀▀▀▀▀▀/;
export const creditsText = /Dungeon game by the Vault Run team/;
export const promptText = /Do you need instructions\? \[Y\/N\]/;

// Types these keys once some row of the screen matches the pattern: a key typed before the screen
// it is meant for is up goes to the screen before, on a machine slower than the test.
export async function typeWhenShown(page, pattern, keys) {
  await waitForText(page, pattern);
  await page.keyboard.type(keys);
}

// Past the banner and the credits, and N at the instructions prompt, each key once its screen is
// shown; what comes after N (play, or a level's error report) is for the caller to wait for.
export async function pastOpening(page) {
  await typeWhenShown(page, bannerText, "x");
  await typeWhenShown(page, creditsText, "x");
  await typeWhenShown(page, promptText, "n");
}

// Past the opening screens into play on this level, as the native game shows it.
export async function intoPlay(page, folder) {
  await pastOpening(page);
  await waitForScreen(page, nativeScreen(folder, "x", "x", "n"), "the play screen");
}

// Does what starts a game in the page (a link, a choice, a button) and resolves once that game
// has started, so that no key goes to the game it replaces.
export async function startedBy(page, action) {
  const before = await page.evaluate(() => window.vaultrun.gamesStarted);
  await action();
  await page.waitForFunction((count) => window.vaultrun.gamesStarted > count, before);
}

// Waits until some row of the canvas matches the pattern.
export async function waitForText(page, pattern, timeoutMs = patienceMs) {
  for (const deadline = Date.now() + timeoutMs; ;) {
    const shown = await pageScreen(page);
    if (shown.text.some((row) => pattern.test(row))) return;
    if (Date.now() > deadline) throw new Error(`the page never showed ${pattern}:\n${shown.text.join("\n")}`);
    await page.waitForTimeout(50);
  }
}

// Where the screen is: the room the page gives it, the canvas's box in CSS pixels, its picture's
// size and the device pixels a CSS pixel.
export function screenFit(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    return { room: document.getElementById("screen").getBoundingClientRect().toJSON(), shown: canvas.getBoundingClientRect().toJSON(),
      pictureWidth: canvas.width, pictureHeight: canvas.height, ratio: window.devicePixelRatio };
  });
}

// The screen fills its room in its 8:5 shape (as wide or as high as the room, to a device pixel),
// drawn at the next whole multiple of the font at or above the device pixels it is shown on, so
// the browser only ever scales it down, and by less than one multiple.
export function assertScreenFills(fit, what) {
  const { room, shown, pictureWidth, pictureHeight, ratio } = fit;
  const near = (a, b) => Math.abs(a - b) <= 1 / ratio + 0.01;
  assert.ok(near(shown.width, room.width) || near(shown.height, room.height),
    `${what}: the screen ${shown.width} x ${shown.height} does not fill its room ${room.width} x ${room.height}`);
  assert.ok(shown.width <= room.width + 0.01 && shown.height <= room.height + 0.01, `${what}: the screen overflows its room`);
  assert.ok(near(shown.width * 5, shown.height * 8), `${what}: ${shown.width} x ${shown.height} is not 8:5`);
  assert.equal(pictureWidth % 640, 0, `${what}: picture ${pictureWidth} wide`);
  assert.equal(pictureHeight * 640, pictureWidth * 400, `${what}: picture ${pictureWidth} x ${pictureHeight}`);
  const devicePixels = Math.round(shown.width * ratio);
  assert.ok(pictureWidth >= devicePixels && pictureWidth - 640 < devicePixels,
    `${what}: a picture ${pictureWidth} wide shown on ${devicePixels} device pixels`);
}

// What of the page does not fit the window across: the page scrolling sideways, the side panel
// scrolling sideways, and each shown box (a control or a text's element) reaching past either edge.
export function boxesOutside(page) {
  return page.evaluate(() => {
    const outside = [];
    const { scrollWidth } = document.documentElement;
    if (scrollWidth > window.innerWidth) outside.push(`the page is ${scrollWidth} px wide in ${window.innerWidth}`);
    const aside = document.querySelector("aside");
    if (aside.scrollWidth > aside.clientWidth + 1) outside.push(`the side panel's contents are ${aside.scrollWidth} px wide in ${aside.clientWidth}`);
    for (const shown of document.querySelectorAll("main *")) {
      const box = shown.getBoundingClientRect();
      if (box.width === 0 || shown.closest("#hall-of-fame pre, .unseen")) continue;
      if (box.left < -0.5 || box.right > window.innerWidth + 0.5) outside.push(`${shown.tagName.toLowerCase()}#${shown.id}: ${box.left} to ${box.right}`);
    }
    return outside;
  });
}

// Drops a file of these bytes on the page, as a player drags one from their desktop.
export async function dropFile(page, name, bytes) {
  const transfer = await page.evaluateHandle(([fileName, content]) => {
    const files = new DataTransfer();
    files.items.add(new File([new Uint8Array(content)], fileName));
    return files;
  }, [name, Array.from(bytes)]);
  await page.dispatchEvent("#screen", "drop", { dataTransfer: transfer });
}

// --- the native game in tmux ---

const quoted = (word) => `'${String(word).replaceAll("'", "'\\''")}'`;

// The native game in 80 x 25 panes of a tmux server of our own, each game in a session of its own
// and run in one scratch folder, so a file it names is found there by that name. stop() ends all.
export function startTmux() {
  const socket = `vaultrun-web-${process.pid}`;
  const folder = mkdtempSync(join(tmpdir(), "vaultrun-native-"));
  const tmux = (...args) => execFileSync("tmux", ["-L", socket, "-f", "/dev/null", ...args], { encoding: "utf8" });
  const exitFile = (name) => join(folder, `${name}.exit`);
  const until = async (name, what, ready) => {
    for (const deadline = Date.now() + patienceMs; !ready();) {
      if (Date.now() > deadline) throw new Error(`${what}; the pane shows:\n${tmux("capture-pane", "-p", "-t", name)}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  };
  return {
    folder,
    // Starts `vaultrun ARGUMENTS` on the level in this folder; its exit code is kept for exitCode.
    // The game is kept nowhere, so no line after it stands below its last screen.
    play(name, args, levels) {
      const game = [nativeGame, ...args].map(quoted).join(" ");
      tmux("new-session", "-d", "-s", name, "-x", "80", "-y", "25",
        `cd ${quoted(folder)} && VAULTRUN_DATA= VAULTRUN_LEVELS=${quoted(levels)} ${game}; echo $? > ${quoted(exitFile(name))}; exec sleep 600`);
      tmux("set-option", "-t", name, "window-size", "manual");
    },
    keys: (name, ...keys) => tmux("send-keys", "-t", name, ...keys),
    waitForText(name, pattern) {
      return until(name, `the pane ${name} never showed ${pattern}`, () => pattern.test(tmux("capture-pane", "-p", "-t", name)));
    },
    async exitCode(name) {
      const ended = () => existsSync(exitFile(name)) && readFileSync(exitFile(name), "utf8").endsWith("\n");
      await until(name, `the game in ${name} did not end`, ended);
      return Number(readFileSync(exitFile(name), "utf8"));
    },
    // The pane's glyphs and colours, written to a file for waitForPane.
    cells(name) {
      const path = join(folder, `${name}.pane`);
      writeFileSync(path, tmux("capture-pane", "-p", "-e", "-N", "-t", name));
      return path;
    },
    stop() {
      try { tmux("kill-server"); } catch { /* no session left */ }
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// Polls the page until its screen is the captured pane's, cell by cell, glyphs and colours (as
// renderer_check compares a pane); fails with the cells that never matched.
export async function waitForPane(page, paneFile, what) {
  const screenFile = `${paneFile}.page`;
  for (const deadline = Date.now() + patienceMs; ;) {
    const shown = await pageScreen(page);
    writeFileSync(screenFile, [...shown.text, ...shown.colours, ""].join("\n"));
    const check = spawnSync(rendererCheck, ["compare", screenFile, paneFile], { encoding: "utf8" });
    if (check.status === 0) return;
    if (Date.now() > deadline)
      throw new Error(`the page never showed ${what} ("wanted" is the page's cell, "shown" the pane's):\n${check.stderr}` +
                      shown.text.join("\n"));
    await page.waitForTimeout(100);
  }
}

// vaultrun-server on a free port of loopback, serving the site, its board in this SQLite file and
// its day this one (VAULTRUN_TODAY); its first line names the port. stop ends it, and says when.
export async function startBoardServer(database, day, ...options) {
  const server = spawn(serverBinary,
    ["--listen", "127.0.0.1:0", "--site", site, "--database", `sqlite:${database}`, "--workers", "2", ...options],
    { env: { ...process.env, VAULTRUN_TODAY: day }, stdio: ["ignore", "pipe", "inherit"] });
  const [line] = await Promise.race([
    new Promise((resolve) => createInterface({ input: server.stdout }).once("line", (first) => resolve([first]))),
    new Promise((_, reject) => server.once("exit", (code) => reject(new Error(`vaultrun-server ended with ${code}`)))),
  ]);
  const port = /listening on 127\.0\.0\.1:(\d+)/.exec(line)?.[1];
  if (!port) throw new Error(`vaultrun-server did not start: ${line}`);
  const stopped = new Promise((resolve) => server.once("exit", resolve));
  return { url: `http://127.0.0.1:${port}/`, stop: () => { server.kill("SIGTERM"); return stopped; } };
}
