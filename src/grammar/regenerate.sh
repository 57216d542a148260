#!/usr/bin/env bash
# Regenerates src/parser.c, src/node-types.json and src/tree_sitter/parser.h
# from grammar.json. The generator is TREE_SITTER_GENERATE when set, otherwise
# tools/tree-sitter-generate of the shared folder beside the checkout (or
# beside the folder of worktrees that holds it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
gen=${TREE_SITTER_GENERATE:-}
if [ -z "$gen" ]; then
    for candidate in "$root/../shared/tools/tree-sitter-generate" \
                     "$root/../../shared/tools/tree-sitter-generate"; do
        if [ -x "$candidate" ]; then
            gen=$candidate
            break
        fi
    done
fi
if [ -z "$gen" ] || [ ! -x "$gen" ]; then
    echo "regenerate.sh: no tree-sitter generator found (set TREE_SITTER_GENERATE)" >&2
    exit 1
fi
"$gen" "$here/grammar.json" "$here"
