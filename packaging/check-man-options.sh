#!/usr/bin/env bash
# Every long option that romwright-cli --help names is in its man page, and
# every one the man page names is in --help.
# Usage: check-man-options.sh ROMWRIGHT_CLI MAN_PAGE
set -euo pipefail
cli="$1"
page="$2"

# roff writes a hyphen as \- ; font escapes (\fB) never touch the option text.
from_help="$("$cli" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)"
# A shortened option the page shows as an example (--siz) is no option of its own.
from_page="$(sed 's/\\-/-/g' "$page" | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u |
  while read -r name; do
    grep -qxF -- "$name" <<<"$from_help" || ! grep -q -- "^$name" <<<"$from_help" || continue
    echo "$name"
  done)"

if [ -z "$from_help" ]; then
  echo "no options found in '$cli --help'" >&2
  exit 1
fi
if [ "$from_help" != "$from_page" ]; then
  echo "--help and $page name different options:" >&2
  diff <(echo "$from_help") <(echo "$from_page") | sed -n 's/^</only in --help:/p; s/^>/only in the man page:/p' >&2
  exit 1
fi
echo "$(echo "$from_help" | wc -l) options in both: $(echo $from_help)"
