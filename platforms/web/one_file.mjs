// Writes the page as one file to standard output: every style sheet and script it loads put
// inside it, with the game's script swapped for its one-file build (the wasm and levels inside).
//     node one_file.mjs site/index.html vaultrun-single.js
// A page opened from disk may load no module, so the page's modules become plain scripts in the
// order they run: what a module imports first, each module once, in a function of its own that
// gives back its exports, which become the names the importing modules use.
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";

const [page, oneFileGame] = process.argv.slice(2);
const site = dirname(page);
const read = (path) => readFileSync(path === join(site, "vaultrun.js") ? oneFileGame : path, "utf8");

// Inside a script element only "</script" would end it early; "<\/script" means the same in a script.
const script = (text) => `<script>\n${text.replace(/<\/script/gi, "<\\/script")}\n</script>`;
const importLine = /^import \{([^}]*)\} from "(\.\.?\/[^"]+)";\n/gm;
const exportedName = /^export (?:async )?(?:const|let|function|class) (\w+)/gm;

const included = new Map();  // a module's path, and the name its exports go by
const scripts = [];

function include(path) {
  if (included.has(path)) return included.get(path);
  const text = readFileSync(path, "utf8");
  const names = Array.from(text.matchAll(importLine), ([, imported, from]) =>
    `const {${imported.replace(/\s+as\s+/g, ": ")}} = ${include(resolve(dirname(path), from))};`);
  const exported = Array.from(text.matchAll(exportedName), (match) => match[1]);
  const body = text.replace(importLine, "").replace(/^export /gm, "");
  const name = `pageModule${included.size}`;
  included.set(path, name);
  scripts.push(script(`const ${name} = (() => {\n"use strict";\n${names.join("\n")}\n${body}\nreturn { ${exported.join(", ")} };\n})();`));
  return name;
}

function plainScripts(name) {
  scripts.length = 0;
  include(resolve(site, name));
  return scripts.join("\n");
}

// The manifest, the icon, the board's feed and the modules' early fetches are for a site; a file
// on disk has none. Nor the site's policy of scripts, which names the site's own files: here every
// script is inside.
const html = readFileSync(page, "utf8")
  .replace(/<link rel="(manifest|icon|alternate|modulepreload)"[^>]*>\n/g, "")
  .replace(/<!-- What the page may load[^]*?-->\n<meta http-equiv="Content-Security-Policy"[^>]*>\n/, "")
  .replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => `<style>\n${read(join(site, name))}\n</style>`)
  .replace(/<script type="module" src="([^"]+)"><\/script>/g, (_, name) => plainScripts(name))
  .replace(/<script async src="([^"]+)"><\/script>/g, (_, name) => script(read(join(site, name))));
process.stdout.write(html);
