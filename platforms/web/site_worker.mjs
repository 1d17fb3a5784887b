// Writes the site's service worker from its template: the cache named by the hash of every file
// of the site, the game's files (kept at the first visit) and the dungeon editor's (kept once the
// editor is opened). The build runs it, and the page's tests run it on a changed site. The page
// itself is kept as the site's folder, "./", as the browser first fetched it, not again by its
// name; the gzip'd copies are the server's, not files the page asks for.
//     node site_worker.mjs SITE TEMPLATE
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";

const [site, template] = process.argv.slice(2);
const worker = "service_worker.js";

// The editor's own: its page, its folder, its module, the shipped level it opens, and the page's
// modules and font it imports by name (the page has them in its bundle, page/main.js).
const isEditors = (name) =>
  /^(editor\.html|editor\/|vaultrun-editor\.|walls1\.dat$|pieces1\.dat$|font\/|page\/(?!main\.js$)[^/]*\.js$)/.test(name);

function filesOf(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesOf(join(folder, entry.name)) : [join(folder, entry.name)]);
}

const names = filesOf(site).map((path) => relative(site, path))
  .filter((name) => name !== worker && !name.endsWith(".gz")).sort();
const hash = createHash("sha256");
for (const name of names) hash.update(name).update("\0").update(readFileSync(join(site, name)));
const quoted = (list) => list.map((name) => JSON.stringify(name)).join(", ");
writeFileSync(join(site, worker), readFileSync(template, "utf8")
  .replace("@SITE_HASH@", hash.digest("hex").slice(0, 16))
  .replace("@GAME_FILES@", quoted(names.filter((name) => !isEditors(name) && name !== "index.html")))
  .replace("@EDITOR_FILES@", quoted(names.filter(isEditors))));
