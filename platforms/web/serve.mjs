// A static server for the site, on 127.0.0.1 only: ./web.sh serve, and the page's tests.
//     node serve.mjs FOLDER [PORT]     (port 0: any free one; the address is printed)
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".png": "image/png",
  ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json",
};

// Serves the files of the folder and nothing outside it.
export function serveFolder(folder, port = 0) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const relative = normalize(path === "/" ? "/index.html" : path);
    if (relative.includes("..")) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(join(folder, relative));
      response.writeHead(200, { "Content-Type": types[extname(relative)] || "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {
  const [folder, port] = process.argv.slice(2);
  const server = await serveFolder(folder, Number(port || 0));
  console.log(`Vault Run on http://127.0.0.1:${server.address().port}/`);
}
