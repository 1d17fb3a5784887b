// The code page 437 font of the page's text screen: node --test platforms/web/font/font.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { glyphRows } from "./cp437_8x16.js";

const here = dirname(fileURLToPath(import.meta.url));
const blankCodes = [0, 32, 255];
const rowsOf = (code) => Array.from(glyphRows.subarray(code * 16, code * 16 + 16));
const hex = (rows) => rows.map((r) => r.toString(16).padStart(2, "0")).join("");

test("all 256 codes have a glyph of 16 rows", () => {
  assert.ok(glyphRows instanceof Uint8Array);
  assert.equal(glyphRows.length, 256 * 16);
});

test("codes 0, 32 and 255 are blank and every other code has a pixel", () => {
  const wrong = [];
  for (let code = 0; code < 256; code++) {
    const blank = rowsOf(code).every((r) => r === 0);
    if (blank !== blankCodes.includes(code)) wrong.push(`${code} ${blank ? "blank" : "not blank"}`);
  }
  assert.deepEqual(wrong, []);
});

test("no two codes but the blank ones are drawn the same", () => {
  const first = new Map();
  const pairs = [];
  for (let code = 1; code < 255; code++) {
    if (code === 32) continue;
    const key = hex(rowsOf(code));
    if (first.has(key)) pairs.push(`${first.get(key)} and ${code}`);
    else first.set(key, code);
  }
  assert.deepEqual(pairs, []);
});

const top8 = [...Array(8).fill(0xff), ...Array(8).fill(0)];
const every = (...pattern) => Array.from({ length: 16 }, (_, row) => pattern[row % pattern.length]);
for (const [code, name, rows] of [
  [219, "█ full block", every(0xff)],
  [223, "▀ upper half: top 8 rows", top8],
  [220, "▄ lower half: bottom 8 rows", top8.map((r) => r ^ 0xff)],
  [221, "▌ left half: left 4 columns", every(0xf0)],
  [222, "▐ right half: right 4 columns", every(0x0f)],
  [176, "░ light shade", every(0x11, 0x44)],
  [177, "▒ medium shade", every(0x55, 0xaa)],
  [178, "▓ dark shade", every(0xdd, 0x77)],
]) {
  test(`code ${code} ${name} is exact`, () => assert.equal(hex(rowsOf(code)), hex(rows)));
}

test("☼ (15) leaves the 8th column blank, so ☼☼☼ shows three suns", () => {
  assert.ok(rowsOf(15).every((r) => (r & 1) === 0));
  assert.ok(rowsOf(15).filter((r) => r !== 0).length >= 7, "a sun of at least 7 rows");
});

// Box drawing 179..218: the lines that leave the glyph (up, down, left, right; 0 none, 1 single,
// 2 double) meet the cell's edge where │ ║ ─ ═ do, so neighbouring cells join up.
const arms = {
  179: "1100", 180: "1110", 181: "1120", 182: "2210", 183: "0210", 184: "0120", 185: "2220",
  186: "2200", 187: "0220", 188: "2020", 189: "2010", 190: "1020", 191: "0110", 192: "1001",
  193: "1011", 194: "0111", 195: "1101", 196: "0011", 197: "1111", 198: "1102", 199: "2201",
  200: "2002", 201: "0202", 202: "2022", 203: "0222", 204: "2202", 205: "0022", 206: "2222",
  207: "1022", 208: "2011", 209: "0122", 210: "0211", 211: "2001", 212: "1002", 213: "0102",
  214: "0201", 215: "2211", 216: "1122", 217: "1010", 218: "0101",
};
const edges = (code) => {
  const rows = rowsOf(code);
  const column = (bit) => rows.flatMap((r, y) => ((r & bit) !== 0 ? [y] : [])).join(",");
  return { up: rows[0], down: rows[15], left: column(0x80), right: column(0x01) };
};
test("box drawing 179..218 touches the cell edges where │ ║ ─ ═ do", () => {
  const vertical = [0, edges(179).up, edges(186).up];
  const horizontal = ["", edges(196).left, edges(205).left];
  assert.notEqual(vertical[1], 0);
  assert.notEqual(vertical[1], vertical[2]);
  assert.notEqual(horizontal[1], horizontal[2]);
  const wrong = [];
  for (const [code, [u, d, l, r]] of Object.entries(arms)) {
    const e = edges(Number(code));
    const want = { up: vertical[u], down: vertical[d], left: horizontal[l], right: horizontal[r] };
    for (const side of Object.keys(want)) {
      if (e[side] !== want[side]) wrong.push(`${code} ${side}`);
    }
  }
  assert.deepEqual(wrong, []);
});

test("the kept table is what make_font.py makes", (t) => {
  const python = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const run = spawnSync(python, [join(here, "make_font.py"), "--check"], { encoding: "utf8" });
  if (run.error) throw run.error;
  if (run.status === 3) {
    // make_font.py's exit code for an absent source font
    const why = run.stderr.trim();
    if (process.env.CI) assert.fail(`CI must have the source fonts: ${why}`);
    t.skip(why);
    return;
  }
  assert.equal(run.status, 0, run.stderr + run.stdout);
});
