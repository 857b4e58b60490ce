#!/bin/sh
# Writes the package's changelog in Debian's form, gzip-compressed:
#   make-changelog.sh VERSION YYYY-MM-DD MAINTAINER OUTPUT.gz
# Its date is the release's, and gzip -n keeps a name and time stamp out, so
# the package builds the same twice.
set -eu
version=$1 date=$2 maintainer=$3 out=$4
stamp=$(LC_ALL=C date -u -R -d "$date 00:00:00 UTC")
{
    printf 'romwright (%s) unstable; urgency=medium\n\n' "$version"
    printf '  * Release %s.\n\n' "$version"
    printf ' -- %s  %s\n' "$maintainer" "$stamp"
} | gzip -9n > "$out.tmp"
mv "$out.tmp" "$out"
