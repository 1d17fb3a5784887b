# The builds of ./play.sh and ./serve.sh told a line a stage, sourced by both from the source
# folder: each stage says what it does, the build tools' own lines go to the log its line names, and
# a long stage shows how far it has come on its line (ninja's and make's "[N/M]" or "[ N%]") where
# it is a terminal. The lines go to standard error, so that what the program then prints (vaultrun
# --scores) is its own. A stage that fails says so with the log's last lines.
# shellcheck shell=bash

stage_script=${0##*/}

# Starts the log afresh.
start_build_log() {  # log
    build_log=$1
    mkdir -p "$(dirname "$build_log")"
    : >"$build_log"
}

# Runs one stage, its lines into the log, in one line of its own; stops the script when it fails.
build_stage() {  # what command...
    local what=$1 line shown="" terminal=false status=0
    shift
    [ -t 2 ] && terminal=true
    what="$what (its lines in $build_log)"
    if $terminal; then printf '%s: %s' "$stage_script" "$what" >&2; else echo "$stage_script: $what" >&2; fi
    {
        "$@" 2>&1
        echo "stage-status $?"
    } | {
        local ended=1
        while IFS= read -r line; do
            if [[ $line =~ ^stage-status\ ([0-9]+)$ ]]; then
                ended=${BASH_REMATCH[1]}
                continue
            fi
            printf '%s\n' "$line" >>"$build_log"
            if $terminal && [[ $line =~ ^\[\ *([0-9]+%|[0-9]+/[0-9]+)\] ]] && [ "${BASH_REMATCH[1]}" != "$shown" ]; then
                shown=${BASH_REMATCH[1]}
                printf '\r\033[K%s: %s [%s]' "$stage_script" "$what" "$shown" >&2
            fi
        done
        exit "$ended"
    } || status=$?
    $terminal && printf '\r\033[K%s: %s\n' "$stage_script" "$what" >&2
    if [ "$status" -ne 0 ]; then
        echo "$stage_script: that stage failed; the last lines of $build_log:" >&2
        tail -n 15 "$build_log" >&2
        exit 1
    fi
}
