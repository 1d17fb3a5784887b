// The dungeon editor's page: the map as `vaultrun-level map` draws it, tools that change the
// level's two files a number at a time, the checks of `vaultrun-level check` after every change,
// the hero's view from a square and the pieces in the game's own pictures. All that the level maker
// and the game make of the level comes from their own code in the editor's WebAssembly module; this
// script keeps the files' texts, the tools, the undo history and the work kept in the browser.
import startEditorModule from "../vaultrun-editor.js";
import { glyphRows } from "../font/cp437_8x16.js";
import * as level from "./editor_level.js";
import { levelLink, levelOfLink } from "./editor_link.js";
import { notASeed, seedOf } from "../page/seed_text.js";

const wasm = await startEditorModule();
const levelFolder = "/level";
const fileNames = ["walls1.dat", "pieces1.dat"];
const keptWork = "vaultrun-editor-level";
wasm.FS.mkdir(levelFolder);

// The map picture's measures, as level_map.cpp draws it.
const squarePx = 32;
const marginPx = 24;
const px = (mapCoordinate) => marginPx + (mapCoordinate - 1) * squarePx;

const kinds = wasm.UTF8ToString(wasm._editorFurnitureKinds()).trim().split("\n").map((line) => {
  const [name, codes] = line.split("\t");
  return { name, codes: codes.split(" / ").map((row) => row.split(" ").map(Number)) };
});

const edits = { history: [], at: -1 };  // each entry the two texts; `at` is the one shown
let report = [];
let selected = { ...level.heroStart };
let hovered = null;
const element = (id) => document.getElementById(id);

// --- the texts: one character a byte ---

const textOf = (bytes) => Array.from(bytes, (byte) => String.fromCharCode(byte)).join("");
const bytesOf = (text) => Uint8Array.from(text, (character) => character.charCodeAt(0));
const current = () => edits.history[edits.at];

// Every opening asked for is counted, and the last one asked for wins: the shipped files come by
// the network and given files are read in their own time, so one asked for before another may be
// ready after it, and is then dropped.
let opensAsked = 0;
function askToOpen() {
  const asked = ++opensAsked;
  return () => asked === opensAsked;
}

// Opening another level is a step of the history too, so undo brings back the work it replaced.
function open(walls, pieces) {
  ++opensAsked;
  if (edits.history.length > 0) return change(walls, pieces);
  edits.history = [{ walls, pieces }];
  edits.at = 0;
  show();
}

// The work as it was kept, its history with it.
function reopen(kept) {
  edits.history = kept.history;
  edits.at = kept.at;
  show();
}

// One change of the level as one step of the history; a change that changes nothing is none.
function change(walls, pieces) {
  const now = current();
  if (walls === now.walls && pieces === now.pieces) return;
  edits.history.splice(edits.at + 1, Infinity, { walls, pieces });
  edits.at += 1;
  show();
}

function undo() {
  if (edits.at > 0) edits.at -= 1;
  show();
}

function redo() {
  if (edits.at < edits.history.length - 1) edits.at += 1;
  show();
}

// --- what the level maker and the game make of the level ---

function show() {
  const { walls, pieces } = current();
  wasm.FS.writeFile(`${levelFolder}/walls1.dat`, bytesOf(walls));
  wasm.FS.writeFile(`${levelFolder}/pieces1.dat`, bytesOf(pieces));
  report = wasm.UTF8ToString(wasm._editorCheck()).split("\n").filter(Boolean);
  element("map-picture").innerHTML = wasm.UTF8ToString(wasm._editorMap());
  const picture = element("map-picture").querySelector("svg");
  const size = `0 0 ${picture.getAttribute("width")} ${picture.getAttribute("height")}`;
  picture.setAttribute("viewBox", size);
  element("map-marks").setAttribute("viewBox", size);
  showChecks();
  drawMarks();
  showView();
  element("undo").disabled = edits.at === 0;
  element("redo").disabled = edits.at === edits.history.length - 1;
  keepWork();
}

// The last line of the report is the count ("ok: ..." or "3 problems"), or, when the game cannot
// read a file, the game's own words.
function showChecks() {
  const clean = report.length === 1 && report[0].startsWith("ok:");
  const counted = clean || /^\d+ problems?$/.test(report.at(-1));
  element("summary").textContent = report.at(-1);
  const list = element("problems");
  list.replaceChildren(...(counted ? report.slice(0, -1) : report).map((line) => {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = line;
    button.addEventListener("click", () => {
      const square = squareOfProblem(line);
      if (square) select(square.x, square.y);
    });
    item.append(button);
    return item;
  }));
}

// A problem names its square, or else its place in the file, whose number is that square's.
function squareOfProblem(line) {
  const named = line.match(/: \((\d+), (\d+)\): /);
  if (named) return { x: Number(named[1]), y: Number(named[2]) };
  const place = line.match(/^(walls1|pieces1)\.dat:(\d+):(\d+):/);
  if (!place) return null;
  const text = place[1] === "walls1" ? current().walls : current().pieces;
  return level.squareAtPlace(text, Number(place[2]), Number(place[3]));
}

function problemSquares() {
  return report.map(squareOfProblem).filter(Boolean);
}

// --- the marks over the map: the hero's bounds, the sides the map leaves out, the chosen square ---

// The squares the map draws as floor: within his bounds, reached from his start through sides
// open for moving, pieces or not.
function floorSquares(walls) {
  const floor = new Set();
  const todo = [level.heroStart];
  const visit = (x, y, open) => {
    if (!open || !level.inHeroBounds(x, y) || floor.has(`${x},${y}`)) return;
    floor.add(`${x},${y}`);
    todo.push({ x, y });
  };
  floor.add(`${level.heroStart.x},${level.heroStart.y}`);
  while (todo.length > 0) {
    const { x, y } = todo.pop();
    visit(x + 1, y, level.eastKind(walls[x][y]) !== "wall");
    visit(x - 1, y, level.eastKind(walls[x - 1][y]) !== "wall");
    visit(x, y - 1, level.northKind(walls[x][y]) !== "wall");
    visit(x, y + 1, level.northKind(walls[x][y + 1]) !== "wall");
  }
  return floor;
}

const svgElement = (name, attributes) => {
  const made = document.createElementNS("http://www.w3.org/2000/svg", name);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
  return made;
};

// A square closed on all four sides, as solid rock is.
function sealed(walls, x, y) {
  return level.eastKind(walls[x][y]) === "wall" && level.northKind(walls[x][y]) === "wall" &&
    (x === 1 || level.eastKind(walls[x - 1][y]) === "wall") && (y === level.mapHeight || level.northKind(walls[x][y + 1]) === "wall");
}

// The map shows the sides of the hero's floor only; walls and doors drawn elsewhere, beside a
// square within his bounds that is not solid rock, are marked faintly, so rooms not yet joined to
// his start can be seen.
function sidesOffTheFloor(walls) {
  const floor = floorSquares(walls);
  const marks = [];
  const off = (x, y) => !floor.has(`${x},${y}`);
  const open = (x, y) => level.onMap(x, y) && level.inHeroBounds(x, y) && !sealed(walls, x, y);
  for (let y = 1; y <= level.mapHeight; ++y) {
    for (let x = 1; x <= level.mapWidth; ++x) {
      const code = walls[x][y];
      if (level.eastKind(code) !== "open" && off(x, y) && off(x + 1, y) && (open(x, y) || open(x + 1, y)))
        marks.push(sideMark(x + 1, y, x + 1, y + 1, level.eastKind(code)));
      if (level.northKind(code) !== "open" && off(x, y) && off(x, y - 1) && (open(x, y) || open(x, y - 1)))
        marks.push(sideMark(x, y, x + 1, y, level.northKind(code)));
    }
  }
  return marks;
}

// A side from corner to corner; corner (i, j) is the north-west corner of square (i, j).
function sideMark(i1, j1, i2, j2, kind, className = "faint") {
  const colour = { wall: "#c8c8c8", door: "#d08040", open: "#55ff55" }[kind];
  return svgElement("line", { x1: px(i1), y1: px(j1), x2: px(i2), y2: px(j2), stroke: colour,
    "stroke-width": className === "faint" ? 2 : 5, "stroke-dasharray": className === "faint" ? "4 3" : "none",
    class: className });
}

function squareMark(x, y, colour, inset) {
  return svgElement("rect", { x: px(x) + inset, y: px(y) + inset, width: squarePx - 2 * inset, height: squarePx - 2 * inset,
    fill: "none", stroke: colour, "stroke-width": 2 });
}

function drawMarks(preview = []) {
  const walls = level.layerOf(current().walls);
  const { west, east, north, south } = level.heroBounds;
  const bounds = svgElement("rect", { x: px(west), y: px(north), width: (east - west + 1) * squarePx,
    height: (south - north + 1) * squarePx, fill: "none", stroke: "#1f6fd1", "stroke-width": 2, "stroke-dasharray": "8 4" });
  const problems = problemSquares().map(({ x, y }) => squareMark(x, y, "#e00000", 1));
  const marks = [bounds, ...sidesOffTheFloor(walls), ...problems, squareMark(selected.x, selected.y, "#ffd000", 3)];
  if (hovered) marks.push(squareMark(hovered.x, hovered.y, "#00b0ff", 5));
  element("map-marks").replaceChildren(...marks, ...preview);
}

// --- the game's pictures on canvases, in the game's font ---

const palette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// Glyph and colour of every cell of the 80 x 25 screen the module drew, row by row.
function screenCells(pointer) {
  return pointer === 0 ? null : wasm.HEAPU8.slice(pointer, pointer + 2 * 80 * 25);
}

// Draws the screen's top-left columns x rows cells on the canvas, one canvas pixel a font pixel.
function drawScreen(canvas, cells, columns, rows) {
  canvas.width = columns * 8;
  canvas.height = rows * 16;
  const picture = new ImageData(canvas.width, canvas.height);
  const pixels = new Uint32Array(picture.data.buffer);
  for (let row = 0; row < rows; ++row) {
    for (let column = 0; column < columns; ++column) {
      const code = cells[2 * (row * 80 + column)];
      const rgb = palette[cells[2 * (row * 80 + column) + 1]];
      const ink = (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0;
      for (let y = 0; y < 16; ++y) {
        const bits = glyphRows[code * 16 + y];
        for (let x = 0; x < 8; ++x) pixels[(row * 16 + y) * canvas.width + column * 8 + x] = bits & (0x80 >> x) ? ink : 0xff000000;
      }
    }
  }
  canvas.getContext("2d").putImageData(picture, 0, 0);
}

// A square of the viewport is 9 columns and 4 rows, with a frame line shared with the next.
const viewColumns = (squares) => 9 * squares + 1;
const viewRows = (squares) => 4 * squares + 1;
let viewShown = null;  // the cells of the hero's view as the canvas shows them

function showView() {
  const square = hovered ?? selected;
  const cells = screenCells(wasm._editorHeroView(square.x, square.y));
  element("view-note").textContent = cells ? `The hero on (${square.x}, ${square.y}), seeing from there afresh.`
    : `The hero never stands on (${square.x}, ${square.y}): his bounds are x 4 to 29, y 3 to 21.`;
  viewShown = cells;
  if (cells) drawScreen(element("view"), cells, viewColumns(7), viewRows(5));
}

function addFurnitureTools() {
  const pieces = [{ name: "monster", codes: [[level.monsterPiece]], tool: "monster" },
    ...kinds.map((kind, index) => ({ ...kind, tool: `item:${index}`, index }))];
  for (const piece of pieces) {
    const canvas = document.createElement("canvas");
    const cells = screenCells(wasm._editorPiecePicture(piece.index ?? -1));
    drawScreen(canvas, cells, viewColumns(piece.codes[0].length), viewRows(piece.codes.length));
    canvas.style.height = `${18 * piece.codes.length + 6}px`;
    if (piece.tool === "monster") {
      element("square-tools").querySelector("[value=monster]").parentElement.append(canvas);
      continue;
    }
    const label = document.createElement("label");
    const radio = Object.assign(document.createElement("input"), { type: "radio", name: "tool", value: piece.tool });
    label.append(radio, canvas, piece.name);
    element("furniture").append(label);
  }
}

// --- the tools ---

const tool = () => document.querySelector("input[name=tool]:checked").value;
const note = (text) => { element("note").textContent = text; };

// Rewrites squares' numbers; a square whose line holds no number for it is left, and said so.
function withCodes(text, changes, file) {
  let result = text;
  for (const { x, y, code } of changes) {
    const next = level.withSquareCode(result, x, y, code);
    if (next === null) note(`${file} has no number for (${x}, ${y}) on its line ${y}: that square is left as it is.`);
    else result = next;
  }
  return result;
}

// One code tells both sides of a square, so setting one may change the other (a door stands only
// beside an open side) or end a hall code: the note says so, that nothing changes unseen.
function setSides(sides, kind) {
  const walls = level.layerOf(current().walls);
  const alsoChanged = [];
  const changes = sides.map(({ x, y, side }) => {
    const was = walls[x][y];
    const code = level.codeWithSide(was, side, kind);
    const other = side === "east" ? level.northKind : level.eastKind;
    if (code !== was && (other(code) !== other(was) || [5, 6, 7, 10, 11].includes(was)))
      alsoChanged.push(`(${x}, ${y}) ${was} → ${code}`);
    walls[x][y] = code;
    return { x, y, code };
  });
  change(withCodes(current().walls, changes, "walls1.dat"), current().pieces);
  if (alsoChanged.length > 0) note(`A square's code holds both its sides: ${alsoChanged.join(", ")}.`);
}

function setPieces(changes) {
  change(current().walls, withCodes(current().pieces, changes, "pieces1.dat"));
}

function placeItem(kind, x, y) {
  if (!level.onMap(x + kind.codes[0].length - 1, y + kind.codes.length - 1)) {
    note(`A ${kind.name} from (${x}, ${y}) would reach off the map.`);
    return;
  }
  setPieces(kind.codes.flatMap((row, r) => row.map((code, c) => ({ x: x + c, y: y + r, code }))));
}

// Erases the whole item the square is a share of, or else the square's piece.
function erase(x, y) {
  const item = level.placedItems(level.layerOf(current().pieces), kinds).find((placed) => level.itemCovers(placed, x, y));
  if (!item) return setPieces([{ x, y, code: level.emptyFloor }]);
  setPieces(item.kind.codes.flatMap((row, r) => row.map((_, c) => ({ x: item.x + c, y: item.y + r, code: level.emptyFloor }))));
}

function useSquareTool(x, y) {
  const chosen = tool();
  if (chosen === "monster") setPieces([{ x, y, code: level.monsterPiece }]);
  else if (chosen === "erase") erase(x, y);
  else if (chosen.startsWith("wall:")) change(withCodes(current().walls, [{ x, y, code: Number(chosen.slice(5)) }], "walls1.dat"), current().pieces);
  else if (chosen.startsWith("item:")) placeItem(kinds[Number(chosen.slice(5))], x, y);
}

function select(x, y) {
  selected = { x, y };
  element("square-name").textContent = `(${x}, ${y})`;
  drawMarks();
  showView();
}

// --- the pointer: mouse, pen and touch alike ---

// A point of the map in squares: (1, 1) is the north-west corner of square (1, 1).
function mapPoint(event) {
  const marks = element("map-marks");
  const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(marks.getScreenCTM().inverse());
  return { u: (point.x - marginPx) / squarePx + 1, v: (point.y - marginPx) / squarePx + 1 };
}

const squareAt = ({ u, v }) => ({ x: Math.floor(u), y: Math.floor(v) });
const cornerAt = ({ u, v }) => ({ i: Math.round(u), j: Math.round(v) });

// The side of the square nearest the point.
function nearestSide(point) {
  const { x, y } = squareAt(point);
  const across = point.u - x, down = point.v - y;
  const distances = { west: across, east: 1 - across, north: down, south: 1 - down };
  const direction = Object.keys(distances).reduce((a, b) => (distances[b] < distances[a] ? b : a));
  return level.sideOwner(x, y, direction);
}

// What a press and its drag would change: a side, a line of sides, or a room's outline.
function sidesOfStroke(start, end) {
  if (tool() === "room") return level.outlineSides(cornerAt(start), cornerAt(end));
  const dragged = Math.hypot(end.u - start.u, end.v - start.v) >= 0.5;
  if (dragged) return level.sidesAlong(cornerAt(start), cornerAt(end));
  const side = nearestSide(start);
  return side ? [side] : [];
}

const usesSides = () => tool().startsWith("side:") || tool() === "room";
const sideKindOfTool = () => (tool() === "room" ? "wall" : tool().slice(5));

function previewOf(sides) {
  return sides.map(({ x, y, side }) => (side === "east" ? sideMark(x + 1, y, x + 1, y + 1, sideKindOfTool(), "preview")
    : sideMark(x, y, x + 1, y, sideKindOfTool(), "preview")));
}

let stroke = null;  // the press under way: where it started

function onPointerDown(event) {
  if (event.button !== 0) return;
  element("map").focus({ preventScroll: true });
  element("map-marks").setPointerCapture(event.pointerId);
  stroke = mapPoint(event);
  note("");
}

function onPointerMove(event) {
  const point = mapPoint(event);
  const square = squareAt(point);
  const onIt = level.onMap(square.x, square.y) ? square : null;
  if (stroke && usesSides()) return drawMarks(previewOf(sidesOfStroke(stroke, point)));
  if (onIt?.x !== hovered?.x || onIt?.y !== hovered?.y) {
    hovered = onIt;
    drawMarks();
    showView();
  }
}

function onPointerUp(event) {
  if (!stroke) return;
  const start = stroke, end = mapPoint(event);
  stroke = null;
  const square = squareAt(start);
  if (level.onMap(square.x, square.y)) select(square.x, square.y);
  if (usesSides()) setSides(sidesOfStroke(start, end), sideKindOfTool());
  else if (level.onMap(square.x, square.y)) useSquareTool(square.x, square.y);
}

function onPointerLeave() {
  if (stroke) return;
  hovered = null;
  drawMarks();
  showView();
}

// --- the keyboard ---

const steps = { ArrowLeft: [-1, 0, "west"], ArrowRight: [1, 0, "east"], ArrowUp: [0, -1, "north"], ArrowDown: [0, 1, "south"] };

function onMapKey(event) {
  const step = steps[event.key];
  if (step && event.shiftKey && usesSides()) {
    const side = level.sideOwner(selected.x, selected.y, step[2]);
    if (side) setSides([side], sideKindOfTool());
  } else if (step) {
    const x = selected.x + step[0], y = selected.y + step[1];
    if (level.onMap(x, y)) select(x, y);
  } else if (event.key === "Enter" || event.key === " ") {
    useSquareTool(selected.x, selected.y);
  } else return;
  event.preventDefault();
}

function onKey(event) {
  if (!(event.ctrlKey || event.metaKey) || event.target.matches("input[type=text]")) return;
  const key = event.key.toLowerCase();
  if (key === "z" && !event.shiftKey) undo();
  else if (key === "y" || (key === "z" && event.shiftKey)) redo();
  else return;
  event.preventDefault();
}

// --- opening and saving ---

async function fetchedText(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  return textOf(new Uint8Array(await response.arrayBuffer()));
}

async function openShipped() {
  const stillWanted = askToOpen();
  const walls = await fetchedText("walls1.dat");
  const pieces = await fetchedText("pieces1.dat");
  if (stillWanted()) open(walls, pieces);
}

// Files given by name; a level of one file given keeps the other file as it is.
async function openFiles(files) {
  const stillWanted = askToOpen();
  const given = {};
  const taken = [];
  for (const file of files) {
    const which = fileNames.indexOf(file.name.toLowerCase());
    if (which < 0) continue;
    given[which === 0 ? "walls" : "pieces"] = textOf(new Uint8Array(await file.arrayBuffer()));
    taken.push(fileNames[which]);
  }
  if (taken.length === 0) return note("Give files named walls1.dat and pieces1.dat.");
  if (!stillWanted()) return;
  open(given.walls ?? current().walls, given.pieces ?? current().pieces);
  note(`Opened ${taken.join(" and ")}.`);
}

// The game's page beside this one, which plays the level from its link; its link back to the
// editor finds the work kept here.
const gameAddress = () => new URL("index.html", location.href).href;
const link = () => levelLink(gameAddress(), current().walls, current().pieces);

async function playIt() {
  location.href = await link();
}

async function copyLink() {
  const field = element("link-text");
  field.value = await link();
  field.select();
  try {
    await navigator.clipboard.writeText(field.value);
    note("The level link is copied.");
  } catch {
    note("Copy the level link from its box.");
  }
}

async function openLink(text) {
  const stillWanted = askToOpen();
  try {
    const { walls, pieces } = await levelOfLink(text);
    if (!stillWanted()) return;
    open(walls, pieces);
    note("Opened the level of the link.");
  } catch (error) {
    note(`The link cannot be opened: ${error.message}.`);
  }
}

// The dungeon the game makes of a seed, by the game's own generator, to change as any other.
function openSeed(text) {
  const seed = seedOf(text);
  if (seed === null) return note(notASeed(text));
  const problem = wasm.UTF8ToString(wasm._editorGenerate(seed));
  if (problem !== "") return note(`The dungeon of the seed ${seed} cannot be made: ${problem}.`);
  const [walls, pieces] = fileNames.map((name) => textOf(wasm.FS.readFile(`${levelFolder}/${name}`)));
  open(walls, pieces);
  note(`Opened the dungeon of the seed ${seed}.`);
}

function download(name, text) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytesOf(text)], { type: "application/octet-stream" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function wire() {
  const marks = element("map-marks");
  marks.addEventListener("pointerdown", onPointerDown);
  marks.addEventListener("pointermove", onPointerMove);
  marks.addEventListener("pointerup", onPointerUp);
  marks.addEventListener("pointercancel", () => { stroke = null; drawMarks(); });
  marks.addEventListener("pointerleave", onPointerLeave);
  element("map").addEventListener("keydown", onMapKey);
  document.addEventListener("keydown", onKey);
  element("undo").addEventListener("click", undo);
  element("redo").addEventListener("click", redo);
  element("open-shipped").addEventListener("click", openShipped);
  element("open-new").addEventListener("click", () => { const made = level.newLevel(); open(made.walls, made.pieces); });
  element("level-files").addEventListener("change", (event) => openFiles(event.target.files));
  element("save-walls").addEventListener("click", () => download("walls1.dat", current().walls));
  element("save-pieces").addEventListener("click", () => download("pieces1.dat", current().pieces));
  element("copy-link").addEventListener("click", copyLink);
  element("play-it").addEventListener("click", playIt);
  element("seed-form").addEventListener("submit", (event) => {
    event.preventDefault();
    openSeed(element("seed-text").value.trim());
  });
  element("link-form").addEventListener("submit", (event) => {
    event.preventDefault();
    openLink(element("link-text").value);
  });
  document.addEventListener("dragover", (event) => { event.preventDefault(); document.body.classList.add("dragging"); });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    openFiles(event.dataTransfer.files);
  });
}

// The work is kept in this browser with its undo history (the last hundred steps of it), so after
// a reload undo and redo go on as before; where the browser has no room for the history, the
// level alone is kept.
const keptSteps = 100;

function keepWork() {
  const start = Math.max(0, Math.min(edits.at, edits.history.length - keptSteps));
  const steps = edits.history.slice(start, start + keptSteps);
  try {
    localStorage.setItem(keptWork, JSON.stringify({ ...current(), history: steps, at: edits.at - start }));
  } catch {
    localStorage.setItem(keptWork, JSON.stringify(current()));
  }
}

const isLevel = (step) => typeof step?.walls === "string" && typeof step?.pieces === "string";

// The work kept in this browser, if what is kept there is a level's two texts, with its history
// where that is whole.
function keptLevel() {
  try {
    const kept = JSON.parse(localStorage.getItem(keptWork));
    if (!isLevel(kept)) return null;
    const { history, at } = kept;
    const whole = Array.isArray(history) && history.every(isLevel) && Number.isInteger(at) && at >= 0 && at < history.length &&
      history[at].walls === kept.walls && history[at].pieces === kept.pieces;
    return whole ? { history, at } : { history: [{ walls: kept.walls, pieces: kept.pieces }], at: 0 };
  } catch {
    return null;
  }
}

// For tests: a level given as its texts, the texts as they would be saved, the check's lines, the
// level's link and the hero's view as its canvas shows it (rows of [glyph, colour]).
window.vaultrunEditor = {
  load: (walls, pieces) => open(walls, pieces),
  save: () => ({ ...current() }),
  problems: () => [...report],
  link,
  viewCells: () => viewShown && Array.from({ length: viewRows(5) }, (_, row) => Array.from({ length: viewColumns(7) },
    (_, column) => [viewShown[2 * (row * 80 + column)], viewShown[2 * (row * 80 + column) + 1]])),
};

// The site is kept for offline use by the game's service worker, whoever visits first; the
// editor's own files once the editor has been opened.
if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
  navigator.serviceWorker.register("service_worker.js");
  navigator.serviceWorker.ready.then((registration) => registration.active.postMessage("keep the editor"));
}
addFurnitureTools();
wire();
const kept = keptLevel();
if (kept) reopen(kept);
else await openShipped();
// A level (or a seed's dungeon) opened from the address is work kept from then on, so a reload must not open it again.
if (location.hash.startsWith("#level=")) {
  await openLink(location.hash);
  history.replaceState(null, "", location.pathname);
} else if (location.hash.startsWith("#seed=")) {
  openSeed(decodeURIComponent(location.hash.slice("#seed=".length)));
  history.replaceState(null, "", location.pathname);
}
select(selected.x, selected.y);
window.vaultrunEditor.ready = true;
