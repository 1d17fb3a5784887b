// Writes the page as one file to standard output: every style sheet and script it loads put
// inside it, with the game's script swapped for its one-file build (the wasm and levels inside).
//     node one_file.mjs site/index.html vaultrun-single.js
// A page opened from disk may load no module, so the page's modules become plain scripts
// (bundle.mjs), each in its own script element.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { moduleScripts } from "./bundle.mjs";

const [page, oneFileGame] = process.argv.slice(2);
const site = dirname(page);
const read = (path) => readFileSync(path === join(site, "vaultrun.js") ? oneFileGame : path, "utf8");

// Inside a script element only "</script" would end it early; "<\/script" means the same in a script.
const script = (text) => `<script>\n${text.replace(/<\/script/gi, "<\\/script")}\n</script>`;

// The manifest, the icon and the board's feed are for a site; a file on disk has none. Nor the site's policy of scripts, which names the site's own files: here every
// script is inside.
const html = readFileSync(page, "utf8")
  .replace(/<link rel="(manifest|icon|alternate)"[^>]*>\n/g, "")
  .replace(/<!-- What the page may load[^]*?-->\n<meta http-equiv="Content-Security-Policy"[^>]*>\n/, "")
  .replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => `<style>\n${read(join(site, name))}\n</style>`)
  .replace(/<script type="module" src="([^"]+)"><\/script>/g, (_, name) => moduleScripts(join(site, name)).map(script).join("\n"))
  .replace(/<script async src="([^"]+)"><\/script>/g, (_, name) => script(read(join(site, name))));
process.stdout.write(html);
