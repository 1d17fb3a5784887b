// Writes the page as one file to standard output: every style sheet and script it loads put
// inside it, with the game's script swapped for its one-file build (the wasm and levels inside).
//     node one_file.mjs site/index.html vaultrun-single.js
// A page opened from disk may load no module, so the page's modules become plain scripts in the
// order they run: what a module imports first, each in a function of its own that gives back its
// exports, which become the names the importing module uses.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";

const [page, oneFileGame] = process.argv.slice(2);
const site = dirname(page);
const read = (name) => readFileSync(name === "vaultrun.js" ? oneFileGame : join(site, name), "utf8");

// Inside a script element only "</script" would end it early; "<\/script" means the same in a script.
const script = (text) => `<script>\n${text.replace(/<\/script/gi, "<\\/script")}\n</script>`;
const importLine = /^import \{[^}]*\} from "\.\/([^"]+)";\n/gm;

function plainScripts(name) {
  const text = read(name);
  const imported = Array.from(text.matchAll(importLine), (match) => plainScripts(match[1]));
  const exported = Array.from(text.matchAll(/^export const (\w+)/gm), (match) => match[1]);
  const body = text.replace(importLine, "").replace(/^export /gm, "");
  const own = exported.length === 0 ? body
    : `const { ${exported.join(", ")} } = (() => {\n${body}\nreturn { ${exported.join(", ")} };\n})();`;
  return [...imported, script(own)].join("\n");
}

// The manifest and the icon are for a site; a file on disk has neither beside it.
const html = readFileSync(page, "utf8")
  .replace(/<link rel="(manifest|icon)"[^>]*>\n/g, "")
  .replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => `<style>\n${read(name)}\n</style>`)
  .replace(/<script type="module" src="([^"]+)"><\/script>/g, (_, name) => plainScripts(name))
  .replace(/<script defer src="([^"]+)"><\/script>/g, (_, name) => script(read(name)));
process.stdout.write(html);
