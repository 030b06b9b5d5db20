#!/usr/bin/env bash
# Set up, build and run every test.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" "$@"
cd "${VELMORA_BUILD_DIR:-$top/build}"
exec ctest --output-on-failure -j "$(nproc)"
