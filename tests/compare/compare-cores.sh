#!/usr/bin/env bash
# Checks that this tree's romwright-cli gives the same bytes as an older
# build: output file, stdout, stderr and exit status, on a random corpus of a
# few thousand inputs (see gen_corpus.py for what it holds).
# Usage: tests/compare/compare-cores.sh [OLD_COMMIT_OR_CLI [COUNT [SEED]]]
#   OLD_COMMIT_OR_CLI: a romwright-cli binary, or a commit to build one from
#   (default 6b6f139); this tree's build/src/cli/romwright-cli is compared
#   (ROMWRIGHT_CLI overrides it). ROMWRIGHT_COMPARE_ARGS adds options to both
#   runs, e.g. "--style sync --fill 7"; ROMWRIGHT_COMPARE_DEFAULT_SIZE=1 runs both
#   without --size (see compare_cores.py). Needs python3, git, cmake and ninja.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
old=${1:-6b6f139}
count=${2:-3000}
seed=${3:-12}
new=${ROMWRIGHT_CLI:-$repo/build/src/cli/romwright-cli}
[[ -x $new ]] || { echo "romwright-cli not found at $new (build it first)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/romwright-cores.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [[ ! -x $old ]]; then
    echo "building romwright-cli at $old" >&2
    git -C "$repo" archive --format=tar --prefix=old/ "$old" | tar -x -C "$work"
    cmake -S "$work/old" -B "$work/old/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DROMWRIGHT_BUILD_GUI=OFF >/dev/null
    cmake --build "$work/old/build" --target romwright-cli >/dev/null
    old=$work/old/build/src/cli/romwright-cli
fi

python3 "$repo/tests/compare/gen_corpus.py" "$work/corpus" "$count" "$seed"
python3 "$repo/tests/compare/compare_cores.py" "$old" "$new" "$work/corpus"
