// What the links carry in the page address's fragment: each file compressed with raw deflate and
// written in base64url without padding (docs/browser.md tells the layout). A level's link is
//     #level=WALLS.PIECES.CHECK
// where CHECK is the 32-bit FNV-1a hash of walls1.dat's bytes and then pieces1.dat's, in eight
// lower-case hexadecimal digits (the recordings' check); links given out before there was a check
// have none and still open. The page and the dungeon editor both read and make them here.

async function streamed(bytes, transform) {
  const chunks = [];
  const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
  let whole = true;
  try {
    for (let part; !(part = await reader.read()).done;) chunks.push(part.value);
  } catch {
    whole = false;
  }
  return { bytes: new Uint8Array(await new Blob(chunks).arrayBuffer()), whole };
}

export async function packed(bytes) {
  const { bytes: deflated } = await streamed(bytes, new CompressionStream("deflate-raw"));
  let text = "";
  for (let at = 0; at < deflated.length; at += 0x8000) text += String.fromCharCode(...deflated.subarray(at, at + 0x8000));
  return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// A part of a link unpacked as far as it is sound: up to a character that is no base64url, and up
// to where the deflate stream breaks off; whole says whether it went to the end.
export async function unpacked(text) {
  const sound = /^[A-Za-z0-9_-]*/.exec(text)[0];
  const usable = sound.slice(0, sound.length - (sound.length % 4 === 1 ? 1 : 0));
  const binary = atob(usable.replace(/-/g, "+").replace(/_/g, "/"));
  const inflated = await streamed(Uint8Array.from(binary, (c) => c.charCodeAt(0)), new DecompressionStream("deflate-raw"));
  return { bytes: inflated.bytes, whole: inflated.whole && usable === text };
}

export function levelCheck(walls, pieces) {
  let hash = 2166136261;
  for (const file of [walls, pieces])
    for (const byte of file) hash = Math.imul(hash ^ byte, 16777619) >>> 0;
  return hash.toString(16).padStart(8, "0");
}

export async function levelFragment(walls, pieces) {
  return `#level=${await packed(walls)}.${await packed(pieces)}.${levelCheck(walls, pieces)}`;
}

const levelFileNames = ["walls1.dat", "pieces1.dat"];

// The two files of a level link's fragment (what follows "#level="), or what is wrong with it:
// damaged, the files or the check cut short or damaged (named) or the parts too many; changed, files that
// unpack whole but are not the ones its check was made of (a character of the link changed).
export async function levelOfFragment(text) {
  const parts = text.split(".");
  const files = await Promise.all(parts.slice(0, 2).map(unpacked));
  const broken = levelFileNames.filter((_, i) => !(files[i] && files[i].whole));
  if (parts.length === 3 && !/^[0-9a-f]{8}$/.test(parts[2])) broken.push("its check");
  if (broken.length > 0 || parts.length > 3) return { damaged: broken.join(" and ") || "it has more than three parts" };
  const [walls, pieces] = files.map((file) => file.bytes);
  if (parts.length === 3 && parts[2] !== levelCheck(walls, pieces)) return { changed: true };
  return { walls, pieces };
}
