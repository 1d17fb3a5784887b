#!/usr/bin/env bash
# Builds Vault Run for the browser with emscripten (./web.sh runs this):
#   ./web.sh        the static site in build-web/site/ (index.html and all it loads, the levels
#                   included) and the same game in one file, build-web/vaultrun.html, that opens
#                   straight from disk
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
[ -d $web/node_modules/@xterm/xterm ] || npm ci --prefix $web --no-audit --no-fund

emcmake cmake -S . -B build-web/wasm -DCMAKE_BUILD_TYPE=Release -DVAULTRUN_TESTS=OFF \
    -DVAULTRUN_WERROR="$([ -n "${CI:-}" ] && echo ON || echo OFF)" >/dev/null
cmake --build build-web/wasm -j "$(nproc)" --target vaultrun_page vaultrun_single

site=build-web/site
rm -rf "$site"
mkdir -p "$site"
cp $web/index.html $web/page.js $web/page.css "$site/"
cp $web/node_modules/@xterm/xterm/lib/xterm.js $web/node_modules/@xterm/xterm/css/xterm.css \
   $web/node_modules/@xterm/addon-webgl/lib/addon-webgl.js "$site/"
cp build-web/wasm/bin/vaultrun.js build-web/wasm/bin/vaultrun.wasm build-web/wasm/bin/vaultrun.data "$site/"
node $web/one_file.mjs "$site/index.html" build-web/wasm/bin/vaultrun-single.js > build-web/vaultrun.html
echo "web.sh: the site is in $site/; one file: build-web/vaultrun.html"

if [ "${1:-}" = serve ]; then
    exec node $web/serve.mjs "$site" "${PORT:-8080}"
fi
