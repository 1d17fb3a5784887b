// The game in a terminal that draws the glyphs of East Asian ambiguous width two cells wide, as
// xterm -cjk_width, GNOME Terminal, iTerm2, PuTTY and mintty can: xterm.js (@xterm/headless)
// with a Unicode width provider that makes them wide, the game on a pty of node-pty. The game finds
// it out by its start-up probe and draws those glyphs as their narrow stand-ins: each screen keeps
// its 80 x 25 layout, cell by cell as the scripted console draws it with the stand-ins in place,
// and after the game the hint says how to get the full picture, on the row below the last screen.
// Asked whether it knows the synchronized update, xterm.js says no: the game sends none. Asked what
// colour it kept, it answers "0m" whatever is set, so the game takes it to keep no more than its
// sixteen; its TERM, xterm-256color, then gives it the nearest colours of the 256-colour palette.
//
// Usage: node xterm_test.js path/to/vaultrun path/to/scripted_scene path/to/stand_in_screen level-folder [link...]
// With a link (a command and its arguments, as tests/e2e/slow_link.py 300), the game runs at its
// far end, and all this holds there too.
'use strict';
const { execFileSync } = require('child_process');
const { Terminal } = require('@xterm/headless');
const pty = require('node-pty');

const [vaultrun, scriptedScene, standInScreen, level, ...link] = process.argv.slice(2);
const gameCommand = [...link, vaultrun];
const timeoutMs = 10000;

// Which code points are of ambiguous width, from Unicode's own table as Debian's python3 has it,
// so that the game's list of them is checked too.
const ambiguous = new Set(JSON.parse(execFileSync('/usr/bin/python3', ['-c',
  'import json, unicodedata; print(json.dumps([c for c in range(0xA0, 0x10000) ' +
  'if unicodedata.east_asian_width(chr(c)) == "A"]))']).toString()));

const wideAmbiguous = {
  version: 'ambiguous-wide',
  wcwidth: (codepoint) => (codepoint < 32 ? 0 : ambiguous.has(codepoint) ? 2 : 1),
  charProperties(codepoint) { return this.wcwidth(codepoint) << 1; },
};

// The game's colour numbers of the terminal's sixteen (which number red and blue the other way
// round) and of the 24-bit colours.
const gameColourOfAnsi = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15];
const palette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
// Their nearest in the 256-colour palette's cube and grey ramp.
const nearestIn256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231];

const failures = [];
function fail(message) {
  console.error(`FAIL [xterm.js]: ${message}`);
  failures.push(message);
}

function colourDigit(cell) {
  if (cell.isFgPalette() && cell.getFgColor() < 16) return gameColourOfAnsi[cell.getFgColor()].toString(16);
  if (cell.isFgPalette() && nearestIn256.includes(cell.getFgColor())) return nearestIn256.indexOf(cell.getFgColor()).toString(16);
  if (cell.isFgRGB() && palette.includes(cell.getFgColor())) return palette.indexOf(cell.getFgColor()).toString(16);
  return '?';
}

// Every cell as one glyph: a blank in reverse video as the full block it stands for, the right
// half of a glyph drawn wide as nothing, so that a row with one is the wrong length.
function rowsOf(term) {
  const rows = [];
  const buffer = term.buffer.active;
  for (let y = 0; y < 25; y++) {
    const line = buffer.getLine(buffer.viewportY + y);
    let text = '';
    for (let x = 0; x < 80; x++) {
      const cell = line.getCell(x);
      if (cell.getWidth() === 0) continue;
      const chars = cell.getChars() || ' ';
      text += cell.isInverse() && chars === ' ' ? '█' : chars;
    }
    rows.push(text);
  }
  return rows;
}

function differences(term, expected) {
  const rows = rowsOf(term);
  const wrong = [];
  const buffer = term.buffer.active;
  for (let y = 0; y < 25; y++) {
    if (rows[y] !== expected[y]) {
      wrong.push(`row ${y + 1} shows "${rows[y]}", not "${expected[y]}"`);
      continue;
    }
    const line = buffer.getLine(buffer.viewportY + y);
    const glyphs = [...expected[y]];
    for (let x = 0; x < 80; x++) {
      const digit = colourDigit(line.getCell(x));
      if (glyphs[x] !== ' ' && digit !== expected[25 + y][x]) {
        wrong.push(`row ${y + 1} column ${x + 1} in colour ${digit}, not ${expected[25 + y][x]}`);
        break;
      }
    }
  }
  return wrong;
}

// The kinds of foreground colour the game's output sets: "sixteen", "256" and "24-bit".
function colourKinds(output) {
  const kinds = new Set();
  for (const [, body] of output.matchAll(/\x1b\[([0-9;:]*)m/g)) {
    const p = body.split(';').map(Number);
    for (let at = 0; at < p.length; at++) {
      if (p[at] === 38 || p[at] === 48) {
        if (p[at] === 38) kinds.add(p[at + 1] === 5 ? '256' : '24-bit');
        at += p[at + 1] === 5 ? 2 : 4;
      } else if ((p[at] >= 30 && p[at] <= 37) || (p[at] >= 90 && p[at] <= 97)) {
        kinds.add('sixteen');
      }
    }
  }
  return [...kinds].sort().join(' ');
}

function expectedScreen(...keys) {
  const screen = execFileSync(scriptedScene, [level, ...keys]);
  return execFileSync(standInScreen, ['wide'], { input: screen }).toString().split('\n').slice(0, 50);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(term, expected, what) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    await new Promise((resolve) => term.write('', resolve));
    if (differences(term, expected).length === 0) return true;
    await sleep(50);
  }
  fail(`the terminal never showed ${what}:\n  ${differences(term, expected).slice(0, 5).join('\n  ')}`);
  return false;
}

async function main() {
  const term = new Terminal({ cols: 80, rows: 25, allowProposedApi: true });
  term.unicode.register(wideAmbiguous);
  term.unicode.activeVersion = 'ambiguous-wide';
  const env = { ...process.env, VAULTRUN_LEVELS: level, VAULTRUN_DATA: "" };
  for (const name of ['STY', 'TMUX', 'COLORTERM', 'VAULTRUN_COLOURS']) delete env[name];
  const game = pty.spawn(gameCommand[0], gameCommand.slice(1), { name: 'xterm-256color', cols: 80, rows: 25, env });
  let exitCode = null;
  let output = '';
  game.onData((data) => { output += data; term.write(data); });
  game.onExit((end) => { exitCode = end.exitCode; });
  term.onData((answer) => { if (exitCode === null) game.write(answer); });

  const steps = [[[], 'the banner', 'x'], [['x'], 'the credits', 'x'], [['x', 'x'], 'the prompt', 'n'],
    [['x', 'x', 'n'], 'the play screen', '6'], [['x', 'x', 'n', '6'], 'the hero one square east', 'q']];
  for (const [keys, what, next] of steps) {
    if (!await waitFor(term, expectedScreen(...keys), `${what} in stand-ins`)) break;
    game.write(next);
  }
  const deadline = Date.now() + timeoutMs;
  while (exitCode === null && Date.now() < deadline) await sleep(50);
  await new Promise((resolve) => term.write('', resolve));
  if (exitCode !== 0) fail(`exit code ${exitCode}, not 0`);
  if (exitCode === null) game.kill('SIGKILL');
  const hint = 'Vault Run: for the full picture, set ambiguous-width characters to narrow.';
  const row23 = rowsOf(term)[22].trimEnd();
  if (row23 !== hint) fail(`row 23 after the game is "${row23}", not the hint`);
  const buffer = term.buffer.active;
  if (buffer.cursorY !== 23 || buffer.cursorX !== 0)
    fail(`the cursor is left at row ${buffer.cursorY + 1}, column ${buffer.cursorX + 1}, not below the hint`);
  // xterm.js answers the mode request: synchronized update is not a mode it knows.
  if (/\x1b\[\?2026[hl]/.test(output)) fail('the game sent the synchronized update mode, which xterm.js does not know');
  const sentAfterProbe = output.slice(output.indexOf('\x1b[6n', output.indexOf('\x1b[6n') + 1));
  if (colourKinds(sentAfterProbe) !== '256') fail(`the game sent colours of the kinds "${colourKinds(sentAfterProbe)}", not only of the palette`);
  console.log(`xterm.js: ${failures.length === 0 ? 'passed' : `${failures.length} failed`}`);
  process.exit(failures.length === 0 ? 0 : 1);
}

main();
