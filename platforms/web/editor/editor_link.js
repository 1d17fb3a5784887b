// Level links, as the game's page opens them: "index.html#level=", the two files (walls1.dat, a
// ".", pieces1.dat) each compressed with raw deflate and written in base64url without padding, a
// "." and the check of both files; the page's own module packs and unpacks them. The texts here
// are strings of one character a byte.
import { levelFragment, levelOfFragment } from "../page/link_packing.js";

const bytesOf = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const textOf = (bytes) => Array.from(bytes, (byte) => String.fromCharCode(byte)).join("");

export async function levelLink(pageAddress, walls, pieces) {
  return `${pageAddress}${await levelFragment(bytesOf(walls), bytesOf(pieces))}`;
}

// The level's texts from a link (or its fragment alone); an Error saying why when it has none.
export async function levelOfLink(link) {
  const fragment = /#level=([^#]*)$/.exec(link.trim());
  if (!fragment) throw new Error("it holds no level (no #level=)");
  const level = await levelOfFragment(fragment[1]);
  if (level.damaged) throw new Error(`it is cut short or damaged (${level.damaged})`);
  if (level.changed) throw new Error("its files do not match its check, so a character of it was changed");
  return { walls: textOf(level.walls), pieces: textOf(level.pieces) };
}
