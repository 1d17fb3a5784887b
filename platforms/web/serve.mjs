// A static server for the site, on 127.0.0.1 only: ./web.sh serve, and the page's tests.
//     node serve.mjs FOLDER [PORT]     (port 0: any free one; the address is printed)
// It answers as vaultrun-server --site does: the gzip'd copy beside a file (FILE.gz, which the
// build makes) to a browser that takes gzip, with Vary; an ETag, and 304 and no body to a request
// that names the one it has, so that the service worker's first keeping of the site fetches again
// only what the page did not already fetch; a file read as it is sent, and none for a HEAD.
import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".png": "image/png",
  ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json",
};

// Whether the Accept-Encoding field takes gzip: named, or by "*", with a weight above 0.
function takesGzip(field = "") {
  const weights = new Map(field.split(",").map((item) => {
    const [coding, ...parameters] = item.split(";").map((part) => part.trim().toLowerCase());
    const q = parameters.find((parameter) => /^q\s*=/.test(parameter));
    return [coding === "x-gzip" ? "gzip" : coding, q ? Number(q.split("=")[1]) : 1];
  }));
  return (weights.get("gzip") ?? weights.get("*") ?? 0) > 0;
}

async function regularFile(path) {
  try {
    const found = await stat(path);
    return found.isFile() ? found : null;
  } catch {
    return null;
  }
}

// If-None-Match compares weakly, and "*" matches any.
const holds = (field = "", tag) => field.split(",").some((item) => ["*", tag].includes(item.trim().replace(/^W\//, "")));

// Serves the files of the folder and nothing outside it; each answer is told to `served`, if
// given, as { path, status, bytes, gzip } (the bytes of the body as sent, none for a 304 or a HEAD).
export function serveFolder(folder, port = 0, served = null) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const relative = normalize(path === "/" ? "/index.html" : path);
    const answer = (status, headers = {}, file = null, size = 0, gzip = false) => {
      if (served) served.push({ path, status, bytes: file && request.method !== "HEAD" ? size : 0, gzip });
      response.writeHead(status, headers);
      // A file gone between its stat and its read ends the answer short, as a cut connection.
      if (file && request.method !== "HEAD") createReadStream(file).on("error", () => response.destroy()).pipe(response);
      else response.end();
    };
    if (relative.includes("..")) return answer(403);
    const plainPath = join(folder, relative);
    const plain = await regularFile(plainPath);
    if (!plain) return answer(404);
    const packed = takesGzip(request.headers["accept-encoding"]) ? await regularFile(`${plainPath}.gz`) : null;
    const sent = packed || plain;
    const tag = `"${sent.size.toString(16)}-${Math.round(sent.mtimeMs * 1000).toString(16)}${packed ? "-gz" : ""}"`;
    const headers = { ETag: tag, Vary: "Accept-Encoding" };
    if (holds(request.headers["if-none-match"], tag)) return answer(304, headers);
    answer(200, { ...headers, "Content-Type": types[extname(relative)] || "application/octet-stream", "Content-Length": sent.size,
                  ...(packed ? { "Content-Encoding": "gzip" } : {}) }, packed ? `${plainPath}.gz` : plainPath, sent.size, !!packed);
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {
  const [folder, port] = process.argv.slice(2);
  const server = await serveFolder(folder, Number(port || 0));
  console.log(`Vault Run on http://127.0.0.1:${server.address().port}/`);
}
