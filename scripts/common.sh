# shellcheck shell=bash
# Shared by the scripts of this folder: messages, and the cache that outlives a clone.

cache=${XDG_CACHE_HOME:-$HOME/.cache}/tavrix

# A cache entry's number goes up whenever its recipe changes. cmake/dependencies.cmake names the first two as well.
libcrypto=$cache/libcrypto-1
googletest=$cache/googletest-1
wine_template=$cache/wine-template-1

say() { echo "== $*"; }

fail() {
    echo "error: $*" >&2
    exit 1
}

# cached ENTRY WHAT RECIPE: makes the folder ENTRY unless it is there. RECIPE runs in an empty folder and leaves its
# result in ./out, which is renamed to ENTRY only when complete. Several clones may call this at once.
cached() {
    local entry=$1 what=$2 recipe=$3 lock status
    [[ -d $entry ]] && return
    mkdir -p "$cache" || fail "cannot create $cache; point XDG_CACHE_HOME at a folder you can write to"
    exec {lock}>"$entry.lock"
    flock -n "$lock" || { say "Waiting while another build prepares $what" && flock "$lock"; }
    if [[ ! -d $entry ]]; then
        say "Preparing $what; done once, and kept in $entry"
        rm -rf "$entry.work"
        mkdir -p "$entry.work/out"
        # Not part of a condition, where the shell would ignore errexit inside the recipe.
        set +e
        (
            set -e
            cd "$entry.work"
            "$recipe"
        ) >"$entry.log" 2>&1 {lock}>&-
        status=$?
        set -e
        if ((status != 0)); then
            tail -n 20 "$entry.log" >&2
            fail "could not prepare $what; mend the cause shown in $entry.log and run the command again"
        fi
        mv "$entry.work/out" "$entry"
        rm -rf "$entry.work" "$entry.log"
    fi
    exec {lock}>&-
}

# use_prefix FOLDER: points Wine at that prefix, with no display, debugger, installers or menu entries.
use_prefix() {
    export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES='winedbg.exe,winemenubuilder.exe,mscoree,mshtml=d'
    unset DISPLAY WAYLAND_DISPLAY
}

# Ends every process of the current prefix, and of no other.
stop_prefix() {
    wineserver -k || true
    wineserver -w || true
}
