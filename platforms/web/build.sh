#!/usr/bin/env bash
# Builds Vault Run for the browser with emscripten (./web.sh runs this):
#   ./web.sh        the static site in build-web/site/ (index.html and all it loads, the levels
#                   included, and the dungeon editor, editor.html) and the same game in one
#                   file, build-web/vaultrun.html, that opens straight from disk
#   ./web.sh serve  builds, then serves the site on http://127.0.0.1:8080/ (PORT to change it)
set -euo pipefail
cd "$(dirname "$0")/../.."
web=platforms/web
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # emscripten's own tools need Debian's node modules

# What the build needs and is not here yet is installed first with apt-get: emscripten (emcc,
# emcmake), node and npm. Only what is missing: an npm already here stays the one used, as Debian's
# npm package would not go with a node from elsewhere.
missing=()
command -v emcc >/dev/null && command -v emcmake >/dev/null || missing+=(emscripten)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
    if ! command -v apt-get >/dev/null; then
        echo "web.sh: ${missing[*]} needed, and there is no apt-get here to install them; install them and run again" >&2
        exit 1
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "web.sh: ${missing[*]} needed; run this as root to install them, or first: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "web.sh: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# Compiled for size, and linked as one unit (-flto) so that what no call reaches goes: the game
# waits 250 ms a tick and does little between, and the module's bytes are what a first visit pays for.
emcmake cmake -S . -B build-web/wasm -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-Oz -flto -DNDEBUG" -DVAULTRUN_TESTS=OFF \
    -DVAULTRUN_WERROR="$([ -n "${CI:-}" ] && echo ON || echo OFF)" >/dev/null
cmake --build build-web/wasm -j "${VAULTRUN_JOBS:-$(nproc)}" --target vaultrun_page vaultrun_single vaultrun_editor

site=build-web/site
rm -rf "$site"
mkdir -p "$site/page" "$site/font" "$site/editor"
# The scripts are minified (emscripten's own output keeps its names; its closure compiler is not
# packaged) by terser as the npm package's lock file pins it: the sources in the tree stay as they
# are, and the page's tests run on the site as it ships.
[ -f $web/node_modules/terser/package.json ] || npm ci --prefix $web --no-audit --no-fund
minify() { node $web/node_modules/terser/bin/terser "$@" --compress --mangle; }
# The page at the root with what a browser looks for there, its modules and style in page/.
cp $web/page/manifest.webmanifest platforms/debian/vaultrun.svg "$site/"
cp $web/page/page.css "$site/page/"
for module in $web/page/*.js; do [ "${module##*/}" = service_worker.js ] || cp "$module" "$site/page/"; done
cp $web/font/cp437_8x16.js "$site/font/"
minify build-web/wasm/bin/vaultrun.js -o "$site/vaultrun.js"
minify build-web/wasm/bin/vaultrun-single.js -o build-web/wasm/vaultrun-single.min.js
cp build-web/wasm/bin/vaultrun.wasm build-web/wasm/bin/vaultrun.data "$site/"
# The dungeon editor, with the shipped level for it to open.
cp $web/editor/editor.html build-web/wasm/bin/vaultrun-editor.js build-web/wasm/bin/vaultrun-editor.wasm data/walls1.dat data/pieces1.dat "$site/"
cp $web/editor/*.js $web/editor/editor.css "$site/editor/"
cp $web/page/index.html "$site/"
# The one file is made of the modules as written (bundle.mjs reads their imports and exports by
# their lines); the site's are minified after it.
node $web/one_file.mjs "$site/index.html" build-web/wasm/vaultrun-single.min.js > build-web/vaultrun.html
# The page's modules go as one bundle in main.js's place, one file to fetch. The dungeon editor
# imports a few of them, and the font, by their own names: those stay beside it, the editor's.
node $web/bundle.mjs "$site/page/main.js" > build-web/wasm/page.js
editors=$(grep -ho '"\.\./page/[^"]*"' $web/editor/*.js | tr -d '"' | sed 's|^\.\./page/||' | sort -u)
for module in "$site"/page/*.js; do
    grep -qxF "${module##*/}" <<< "$editors" || rm "$module"
done
mv build-web/wasm/page.js "$site/page/main.js"
for module in "$site"/page/*.js "$site"/font/*.js "$site"/editor/*.js; do minify "$module" --module -o "$module"; done
# The service worker keeps the site's files under a cache named by their hash.
node $web/site_worker.mjs "$site" $web/page/service_worker.js
minify "$site/service_worker.js" -o "$site/service_worker.js"
# Last, each file's gzip'd copy beside it, for the servers to send to a browser that takes gzip.
node $web/gzip_copies.mjs "$site"
echo "web.sh: the site is in $site/; one file: build-web/vaultrun.html"

if [ "${1:-}" = serve ]; then
    exec node $web/serve.mjs "$site" "${PORT:-8080}"
fi
