// The dungeon editor's level: the two level files kept as the texts they were read from, each
// square's code being the x-th number on line y, as the game reads a well-formed file. An edit
// rewrites only the numbers it changes, so everything else in a file stays byte for byte.
// The texts are strings of one character per byte (code 0 to 255).

export const mapWidth = 32;
export const mapHeight = 23;
export const heroStart = { x: 11, y: 15 };
export const heroBounds = { west: 4, east: 29, north: 3, south: 21 };
export const emptyFloor = 1;
export const monsterPiece = 99;

const endOfText = "\x1a";  // the game reads no further than this character

export const inHeroBounds = (x, y) =>
  x >= heroBounds.west && x <= heroBounds.east && y >= heroBounds.north && y <= heroBounds.south;
export const onMap = (x, y) => x >= 1 && x <= mapWidth && y >= 1 && y <= mapHeight;

// Where each number of each line stands, as [start, end] offsets into the text.
function numberPlaces(text) {
  const readable = text.includes(endOfText) ? text.slice(0, text.indexOf(endOfText)) : text;
  const lines = [[]];
  for (let at = 0; at < readable.length; ++at) {
    if (readable[at] === "\n") lines.push([]);
    else if (readable.charCodeAt(at) > 32 && (at === 0 || readable.charCodeAt(at - 1) <= 32)) {
      let end = at;
      while (end < readable.length && readable.charCodeAt(end) > 32) ++end;
      lines[lines.length - 1].push([at, end]);
    }
  }
  return lines;
}

// The whole layer, [x][y] from 1 as the game indexes it: each square's code, NaN for a token that
// is no number, or null where the file has no number for it on its line.
export function layerOf(text) {
  const places = numberPlaces(text);
  const layer = [];
  for (let x = 1; x <= mapWidth; ++x) {
    layer[x] = [];
    for (let y = 1; y <= mapHeight; ++y) {
      const place = places[y - 1]?.[x - 1];
      layer[x][y] = place ? Number(text.slice(place[0], place[1])) : null;
    }
  }
  return layer;
}

// The text with the square's number rewritten; null when the file has no number for the square.
// A number that already says the code is left as it is written.
export function withSquareCode(text, x, y, code) {
  const place = numberPlaces(text)[y - 1]?.[x - 1];
  if (!place) return null;
  if (Number(text.slice(place[0], place[1])) === code) return text;
  return text.slice(0, place[0]) + String(code) + text.slice(place[1]);
}

// The square whose number stands at this line and column of the file (both from 1), if any.
export function squareAtPlace(text, line, column) {
  const numbers = numberPlaces(text)[line - 1] ?? [];
  const x = numbers.findIndex(([start]) => start - lineStart(text, line) + 1 === column) + 1;
  return x >= 1 && x <= mapWidth && line <= mapHeight ? { x, y: line } : null;
}

function lineStart(text, line) {
  let at = 0;
  for (let n = 1; n < line; ++n) at = text.indexOf("\n", at) + 1;
  return at;
}

// A file in the game's own layout: 23 lines of the row's 32 codes and an ignored 0, ended by
// carriage return and line feed.
function levelFile(codeAt) {
  let text = "";
  for (let y = 1; y <= mapHeight; ++y) {
    const row = [];
    for (let x = 1; x <= mapWidth; ++x) row.push(codeAt(x, y));
    text += `${row.join(" ")} 0\r\n`;
  }
  return text;
}

// The start hall: the five by three squares around the hero's start, walled.
const startHall = { west: 9, east: 13, north: 14, south: 16 };

// A new dungeon: solid rock outside the hero's bounds, an outer wall along them, open floor
// within, and the start hall walled around the hero's start square.
export function newLevel() {
  const closes = (area, x, y) => ({
    east: y >= area.north && y <= area.south && (x === area.east || x === area.west - 1),
    north: x >= area.west && x <= area.east && (y === area.north || y === area.south + 1),
  });
  const walls = levelFile((x, y) => {
    if (!inHeroBounds(x, y)) return 4;
    const outer = closes(heroBounds, x, y), hall = closes(startHall, x, y);
    return sideCode(outer.east || hall.east ? "wall" : "open", outer.north || hall.north ? "wall" : "open");
  });
  return { walls, pieces: levelFile(() => emptyFloor) };
}

// --- walls: a square's code tells its east and north sides ---

export const eastKind = (code) => (code === 2 || code === 4 ? "wall" : code === 8 ? "door" : "open");
export const northKind = (code) => (code === 3 || code === 4 ? "wall" : code === 9 ? "door" : "open");

const codesBySides = { "open open": 1, "wall open": 2, "open wall": 3, "wall wall": 4, "door open": 8, "open door": 9 };

// The code for these two sides; a door stands only beside an open side, so the other side opens.
function sideCode(east, north) {
  return codesBySides[`${east} ${north}`] ?? (east === "door" ? 8 : 9);
}

// The square's new code with one side made this kind; the code unchanged when the side is so
// already (a hall code stays a hall code).
export function codeWithSide(code, side, kind) {
  const east = eastKind(code), north = northKind(code);
  if ((side === "east" ? east : north) === kind) return code;
  return side === "east" ? sideCode(kind, kind === "door" && north !== "open" ? "open" : north)
    : sideCode(kind === "door" && east !== "open" ? "open" : east, kind);
}

// The side between a square and its neighbour, as the square whose code holds it: its own east or
// north side, its west neighbour's east side, its south neighbour's north side. Null off the map.
export function sideOwner(x, y, direction) {
  const owner = { east: [x, y, "east"], west: [x - 1, y, "east"], north: [x, y, "north"], south: [x, y + 1, "north"] }[direction];
  return onMap(owner[0], owner[1]) ? { x: owner[0], y: owner[1], side: owner[2] } : null;
}

// The sides along a line of the grid between two corners (corner (i, j) is the north-west corner
// of square (i, j)), straightened to the longer way; and the four sides of a rectangle's outline.
export function sidesAlong(from, to) {
  const sides = [];
  if (Math.abs(to.i - from.i) >= Math.abs(to.j - from.j)) {
    for (let i = Math.min(from.i, to.i); i < Math.max(from.i, to.i); ++i) sides.push(sideOwner(i, from.j, "north"));
  } else {
    for (let j = Math.min(from.j, to.j); j < Math.max(from.j, to.j); ++j) sides.push(sideOwner(from.i, j, "west"));
  }
  return sides.filter(Boolean);
}

export function outlineSides(a, b) {
  const [west, east] = [Math.min(a.i, b.i), Math.max(a.i, b.i)];
  const [north, south] = [Math.min(a.j, b.j), Math.max(a.j, b.j)];
  return [
    ...sidesAlong({ i: west, j: north }, { i: east, j: north }), ...sidesAlong({ i: west, j: south }, { i: east, j: south }),
    ...sidesAlong({ i: west, j: north }, { i: west, j: south }), ...sidesAlong({ i: east, j: north }, { i: east, j: south }),
  ];
}

// --- furniture ---

// Every complete item on the map, by its north-west square, as the level checks find them.
export function placedItems(pieces, kinds) {
  const fits = (kind, x, y) => kind.codes.every((row, r) => row.every((code, c) =>
    onMap(x + c, y + r) && pieces[x + c][y + r] === code));
  const items = [];
  for (let y = 1; y <= mapHeight; ++y)
    for (let x = 1; x <= mapWidth; ++x)
      for (const kind of kinds) if (fits(kind, x, y)) items.push({ kind, x, y });
  return items;
}

export const itemCovers = (item, x, y) =>
  x >= item.x && x < item.x + item.kind.codes[0].length && y >= item.y && y < item.y + item.kind.codes.length;
