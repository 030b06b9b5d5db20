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
# The demo address book and some call history, once: a device that has contacts keeps its own.
tool=("$build/bin/velmora-device" --device "$build/device")
if [ -z "$("${tool[@]}" contacts list)" ]; then
  "$top/resources/demo/make-contacts.py" >"$build/demo-contacts.vcf"
  "${tool[@]}" contacts import "$build/demo-contacts.vcf"
  "${tool[@]}" call add --kind missed --number "+49 179 82923572" --time "$(date -d '-1 hour' +%FT%T)"
  "${tool[@]}" call add --kind incoming --number "089 5826437" --time "$(date -d '-5 hours' +%FT%T)"
  "${tool[@]}" call add --kind outgoing --number "+49 173 37100691" --time "$(date -d 'yesterday 18:10' +%FT%T)"
  "${tool[@]}" call add --kind outgoing --number "089 4455667" --time "$(date -d '-3 days 09:15' +%FT%T)"
fi
# The demo GPS replays a recorded drive through Munich (resources/demo/make-drive.py writes it).
"$build/bin/velmora-device" --device "$build/device" gps replay "$top/resources/demo/drive.nmea"
if [ ! -x "$build/bin/panel-host" ]; then
  echo "The demo device is ready in $VELMORA_DEVICE; the panel itself is not built yet."
  exit 0
fi
exec "$build/bin/panel-host"
