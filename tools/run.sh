#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Romwright window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh" --run
# A folder of its own: the test build's settings differ, and sharing one
# folder would make each reconfigure the other.
cmake -S "$root" -B "$root/build-run" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-run" --parallel
exec "$root/build-run/src/gui/romwright" "$@"
