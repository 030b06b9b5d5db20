#!/usr/bin/env bash
# Set up, build, make the demo device in build/device and start the panel on it.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
build="$top/build"
"$build/bin/velmora-device" init "$build/device"
export VELMORA_DEVICE="$build/device"
if [ ! -x "$build/bin/panel-host" ]; then
  echo "The demo device is ready in $VELMORA_DEVICE; the panel itself is not built yet."
  exit 0
fi
exec "$build/bin/panel-host"
