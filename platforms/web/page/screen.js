// The game's 80 x 25 text screen on a canvas, in the page's own 8 x 16 font: the cells the web
// device hands over, drawn into a picture of one pixel a font pixel, and that picture shown as
// large as the room for it allows while keeping its 8:5 shape.
import { glyphRows } from "../font/cp437_8x16.js";

export const columns = 80;
export const rows = 25;
const cellWidth = 8;
const cellHeight = 16;
const pictureWidth = columns * cellWidth;
const pictureHeight = rows * cellHeight;

// The sixteen text colours of a PC, 0 black to 15 white, as 0xRRGGBB.
const palette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// What the canvas shows: the glyph code and colour of every cell, and the picture at one pixel a
// font pixel, which is copied to the canvas at a whole multiple of its size.
const codes = new Uint8Array(columns * rows).fill(32);
const colours = new Uint8Array(columns * rows).fill(7);
const picture = new ImageData(pictureWidth, pictureHeight);
const unscaled = document.createElement("canvas");
unscaled.width = pictureWidth;
unscaled.height = pictureHeight;
const canvas = document.getElementById("canvas");
const room = document.getElementById("screen");

// How many frames the screen has shown since the game started, the bytes of each and when the
// first came (for the tests and the bench).
export const frameCount = { frames: 0, firstFrameMs: null, frameBytes: [] };

export function newGameFrames() {
  frameCount.frames = 0;
  frameCount.frameBytes = [];
}

// A colour as ImageData's bytes read on a little-endian machine: red first, then green, blue, alpha.
function opaque(rgb) {
  return (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0;
}

// Cells as the web device hands them: row, column, glyph code, colour, four bytes each.
export function drawCells(bytes) {
  frameCount.frameBytes.push(bytes.length);
  const pixels = new Uint32Array(picture.data.buffer);
  const paper = opaque(palette[0]);
  for (let at = 0; at < bytes.length; at += 4) {
    const [row, column, code, colour] = bytes.subarray(at, at + 4);
    codes[row * columns + column] = code;
    colours[row * columns + column] = colour;
    const ink = opaque(palette[colour]);
    for (let y = 0; y < cellHeight; ++y) {
      const bits = glyphRows[code * cellHeight + y];
      const start = (row * cellHeight + y) * pictureWidth + column * cellWidth;
      for (let x = 0; x < cellWidth; ++x) pixels[start + x] = bits & (0x80 >> x) ? ink : paper;
    }
  }
  present();
  frameCount.frames += 1;
  if (frameCount.firstFrameMs === null) frameCount.firstFrameMs = performance.now();
}

// Each font pixel becomes a square of whole canvas pixels, so no glyph is smeared here; the
// browser then scales the canvas to its place on the page.
function present() {
  unscaled.getContext("2d").putImageData(picture, 0, 0);
  const context = canvas.getContext("2d");
  context.imageSmoothingEnabled = false;
  context.drawImage(unscaled, 0, 0, canvas.width, canvas.height);
}

// The cells as the canvas shows them: [glyph code, colour, 0] by row and column.
export function cells() {
  return Array.from({ length: rows }, (_, row) => Array.from({ length: columns }, (_, column) =>
    [codes[row * columns + column], colours[row * columns + column], 0]));
}

// The largest 8:5 box of whole device pixels that fits the room. The canvas is drawn at the next
// whole multiple of the font's size at or above it and the browser scales that down smoothly, as
// emulators keep pixel fonts sharp at sizes between two multiples; where the box is a whole
// multiple itself, nothing is scaled at all.
export function fitScreen() {
  const space = room.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.floor(Math.min(space.width, space.height * pictureWidth / pictureHeight) * ratio));
  const scale = Math.ceil(width / pictureWidth);
  canvas.width = pictureWidth * scale;
  canvas.height = pictureHeight * scale;
  canvas.style.width = `${width / ratio}px`;
  canvas.style.height = `${(width * pictureHeight / pictureWidth) / ratio}px`;
  present();
}

export function watchScreenSize() {
  fitScreen();
  window.addEventListener("resize", fitScreen);
  document.addEventListener("fullscreenchange", fitScreen);
  new ResizeObserver(fitScreen).observe(room);
}
