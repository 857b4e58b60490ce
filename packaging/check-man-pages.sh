#!/usr/bin/env bash
# The man pages render without a single groff warning.
# Usage: check-man-pages.sh PAGE...
set -euo pipefail
status=0
for page in "$@"; do
  warnings="$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)"
  if [ -n "$warnings" ]; then
    printf '%s:\n%s\n' "$page" "$warnings" >&2
    status=1
  fi
done
exit $status
