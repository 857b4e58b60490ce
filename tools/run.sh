#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Romwright window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build" --parallel
exec "$root/build/src/gui/romwright" "$@"
