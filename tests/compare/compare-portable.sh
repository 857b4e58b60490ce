#!/usr/bin/env bash
# Checks that the portable build (ROMWRIGHT_PORTABLE=ON, no vector code) gives
# the same bytes as the vector build: every file written, stdout, stderr and
# exit status, on a random corpus across input and output formats, word
# widths, byte orders and options (gen_corpus.py --options). Exits 1 on any
# difference.
# Usage: tests/compare/compare-portable.sh VECTOR_CLI PORTABLE_CLI [COUNT [SEED]]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
vector=$1 portable=$2
count=${3:-1500}
seed=${4:-12}
for cli in "$vector" "$portable"; do
    [[ -x $cli ]] || { echo "romwright-cli not found at $cli (build it first)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/romwright-portable.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/gen_corpus.py" "$work/corpus" "$count" "$seed" --options
python3 "$here/compare_cores.py" "$vector" "$portable" "$work/corpus" --exact
