// A static server for the site, on 127.0.0.1 only: ./web.sh serve, and the page's tests.
//     node serve.mjs FOLDER [PORT]     (port 0: any free one; the address is printed)
// Each file goes with an ETag, and a request that names the one it has gets 304 and no body, as
// from any static host: the service worker's first keeping of the site then fetches again only
// what the page did not already fetch.
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".png": "image/png",
  ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json",
};

// Serves the files of the folder and nothing outside it; each answer is told to `served`, if
// given, as { path, status, body } (the bytes sent, none for a 304).
export function serveFolder(folder, port = 0, served = null) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const relative = normalize(path === "/" ? "/index.html" : path);
    const answer = (status, headers = {}, body = null) => {
      if (served) served.push({ path, status, body });
      response.writeHead(status, headers).end(body ?? undefined);
    };
    if (relative.includes("..")) return answer(403);
    let body;
    try {
      body = await readFile(join(folder, relative));
    } catch {
      return answer(404);
    }
    const tag = `"${createHash("sha256").update(body).digest("hex").slice(0, 16)}"`;
    if (request.headers["if-none-match"] === tag) return answer(304, { ETag: tag });
    answer(200, { "Content-Type": types[extname(relative)] || "application/octet-stream", ETag: tag }, body);
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {
  const [folder, port] = process.argv.slice(2);
  const server = await serveFolder(folder, Number(port || 0));
  console.log(`Vault Run on http://127.0.0.1:${server.address().port}/`);
}
