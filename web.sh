#!/usr/bin/env bash
# Builds Vault Run for the browser (and with "serve", serves it): see platforms/web/build.sh.
exec "$(dirname "$0")/platforms/web/build.sh" "$@"
