#!/usr/bin/env bash
# Set up, build, make the demo device in build/device and start the panel on it.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
build="$top/build"
"$build/bin/velmora-device" init "$build/device"
export VELMORA_DEVICE="$build/device"
# Demo music for the player pages, made by the project's own script.
"$top/resources/demo/make-demo-music.sh" "$build/bin/velmora-device" "$build/device"
# The demo GPS replays a recorded drive through Munich (resources/demo/make-drive.py writes it).
"$build/bin/velmora-device" --device "$build/device" gps replay "$top/resources/demo/drive.nmea"
if [ ! -x "$build/bin/panel-host" ]; then
  echo "The demo device is ready in $VELMORA_DEVICE; the panel itself is not built yet."
  exit 0
fi
exec "$build/bin/panel-host"
