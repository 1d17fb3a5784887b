// The page's modules as one script, in the order they run: what a module imports first, each module
// once, in a function of its own that gives back its exports, which become the names the importing
// modules use. The site sends the page's modules so, one file to fetch; the one-file page puts them
// inside it. It reads the modules' imports and exports by their lines, as the page writes them.
//     node bundle.mjs ENTRY.js > BUNDLE.js
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const importLine = /^import \{([^}]*)\} from "(\.\.?\/[^"]+)";\n/gm;
const exportedName = /^export (?:async )?(?:const|let|function|class) (\w+)/gm;

// The modules' scripts, the entry's last.
export function moduleScripts(entry) {
  const included = new Map();  // a module's path, and the name its exports go by
  const scripts = [];
  const include = (path) => {
    if (included.has(path)) return included.get(path);
    const text = readFileSync(path, "utf8");
    const names = Array.from(text.matchAll(importLine), ([, imported, from]) =>
      `const {${imported.replace(/\s+as\s+/g, ": ")}} = ${include(resolve(dirname(path), from))};`);
    const exported = Array.from(text.matchAll(exportedName), (match) => match[1]);
    const body = text.replace(importLine, "").replace(/^export /gm, "");
    const name = `pageModule${included.size}`;
    included.set(path, name);
    scripts.push(`const ${name} = (() => {\n"use strict";\n${names.join("\n")}\n${body}\nreturn { ${exported.join(", ")} };\n})();`);
    return name;
  };
  include(resolve(entry));
  return scripts;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) process.stdout.write(moduleScripts(process.argv[2]).join("\n"));
