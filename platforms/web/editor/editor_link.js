// Level links, as the game's page opens them: "index.html#level=" and the two files (walls1.dat,
// a ".", pieces1.dat), each compressed with raw deflate and written in base64url without padding.
// The texts are strings of one character a byte.

async function streamed(bytes, transform) {
  const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
  const chunks = [];
  for (let part; !(part = await reader.read()).done;) chunks.push(part.value);
  return new Uint8Array(await new Blob(chunks).arrayBuffer());
}

async function packed(text) {
  const bytes = await streamed(Uint8Array.from(text, (c) => c.charCodeAt(0)), new CompressionStream("deflate-raw"));
  let binary = "";
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// A part that is no base64url, or whose deflate stream breaks off, is refused whole.
async function unpacked(part) {
  if (!/^[A-Za-z0-9_-]+$/.test(part) || part.length % 4 === 1) throw new Error("it is damaged");
  const binary = atob(part.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = await streamed(Uint8Array.from(binary, (c) => c.charCodeAt(0)), new DecompressionStream("deflate-raw"))
    .catch(() => { throw new Error("it is cut short or damaged"); });
  return Array.from(bytes, (byte) => String.fromCharCode(byte)).join("");
}

export async function levelLink(pageAddress, walls, pieces) {
  return `${pageAddress}#level=${await packed(walls)}.${await packed(pieces)}`;
}

// The level's texts from a link (or its fragment alone); an Error saying why when it has none.
export async function levelOfLink(link) {
  const fragment = /#level=([^#]*)$/.exec(link.trim());
  if (!fragment) throw new Error("it holds no level (no #level=)");
  const parts = fragment[1].split(".");
  if (parts.length !== 2) throw new Error("it has not two parts");
  const [walls, pieces] = await Promise.all(parts.map(unpacked));
  return { walls, pieces };
}
