// Writes beside each file of the site that gzip makes smaller its gzip'd copy, FILE.gz, which
// vaultrun-server --site and serve.mjs send to a browser that takes gzip; the build runs it last,
// and the page's tests run it on a changed site, so that no copy is older than its file.
//     node gzip_copies.mjs SITE
import { readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

function filesOf(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesOf(join(folder, entry.name)) : [join(folder, entry.name)]);
}

const [site] = process.argv.slice(2);
for (const path of filesOf(site)) {
  if (path.endsWith(".gz")) continue;
  const bytes = readFileSync(path);
  const packed = gzipSync(bytes, { level: 9 });
  if (packed.length < bytes.length) writeFileSync(`${path}.gz`, packed);
  else rmSync(`${path}.gz`, { force: true });
}
