// Writes the page as one file to standard output: every style sheet and script it loads put
// inside it, with the game's script swapped for its one-file build (the wasm and levels inside).
//     node one_file.mjs site/index.html vaultrun-single.js
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";

const [page, oneFileGame] = process.argv.slice(2);
const site = dirname(page);
const read = (name) => readFileSync(name === "vaultrun.js" ? oneFileGame : join(site, name), "utf8");

// Inside a script element only "</script" would end it early; "<\/script" means the same in a script.
const html = readFileSync(page, "utf8")
  .replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => `<style>\n${read(name)}\n</style>`)
  .replace(/<script src="([^"]+)"><\/script>/g,
    (_, name) => `<script>\n${read(name).replace(/<\/script/gi, "<\\/script")}\n</script>`);
process.stdout.write(html);
