#!/bin/sh
# Puts demo music on a device, so the player pages have something real to play and browse:
#   \My Documents\My Music   tagged tracks of 15 s or more in a nested folder tree, and one file that is not media
#   \PLAYLISTS\Road Trip.m3u a playlist of some of them
#   the storage card         inserted (velmora-device card insert) with music of its own
# Usage: make-demo-music.sh DEVICE-TOOL DEVICE. Does nothing when the device has the music already; exits 0 without
# ffmpeg (the device is then left without demo music).
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 DEVICE-TOOL DEVICE" >&2
    exit 2
fi
tool=$1
device=$2
music="$device/My Documents/My Music"
if [ -e "$music/.demo-music" ]; then
    exit 0
fi
if ! command -v ffmpeg >/dev/null 2>&1; then
    echo "make-demo-music: ffmpeg is missing, so the demo device has no music (install the ffmpeg package)" >&2
    exit 0
fi

encode() {
    ffmpeg -nostdin -hide_banner -loglevel error -y "$@"
}

# track FILE SECONDS FREQUENCY TITLE ARTIST ALBUM TRACK GENRE: a tagged tone, its codec chosen by the extension.
track() {
    file=$1
    mkdir -p "$(dirname "$file")"
    case "$file" in
    *.mp3) codec="-c:a libmp3lame -b:a 128k -id3v2_version 3" ;;
    *.m4a) codec="-c:a aac -b:a 96k" ;;
    *.wma) codec="-c:a wmav2 -b:a 64k" ;;
    *) codec="-c:a pcm_s16le" ;;
    esac
    # shellcheck disable=SC2086 # the codec options are meant to split into words
    encode -f lavfi -i "sine=frequency=$3:duration=$2:sample_rate=44100" -ac 2 $codec \
        -metadata title="$4" -metadata artist="$5" -metadata album="$6" -metadata track="$7" -metadata genre="$8" \
        "$file"
}

track "$music/Coastal Roads/01 Harbour Lights.mp3" 22 440 "Harbour Lights" "Café Tramontane" "Coastal Roads" 1 Rock
track "$music/Coastal Roads/02 Salt Wind.mp3" 18 494 "Salt Wind" "Café Tramontane" "Coastal Roads" 2 Rock
track "$music/Coastal Roads/03 Lighthouse.m4a" 16 523 "Lighthouse" "Café Tramontane" "Coastal Roads" 3 Rock
track "$music/Jazz/Old Pier Band/Shoreline/Tidal Clock.m4a" 20 587 "Tidal Clock" "Old Pier Band" "Shoreline" 1 Jazz
track "$music/Jazz/Old Pier Band/Shoreline/Night Ferry.wma" 17 659 "Night Ferry" "Old Pier Band" "Shoreline" 2 Jazz
track "$music/Field Recordings/Rain on the Roof.wav" 15 330 "Rain on the Roof" "Émile Berg" "Field Recordings" 1 Ambient
printf 'These are liner notes, not sound.\n' >"$music/Coastal Roads/Liner Notes.mp3"

mkdir -p "$device/PLAYLISTS"
printf '%s\r\n' "#EXTM3U" \
    "\\My Documents\\My Music\\Coastal Roads\\02 Salt Wind.mp3" \
    "\\My Documents\\My Music\\Jazz\\Old Pier Band\\Shoreline\\Tidal Clock.m4a" \
    "\\My Documents\\My Music\\Field Recordings\\Rain on the Roof.wav" >"$device/PLAYLISTS/Road Trip.m3u"

card=$(mktemp -d)
trap 'rm -rf "$card"' EXIT
track "$card/Music/Mountain Pass.mp3" 19 392 "Mountain Pass" "Dashboard" "Card Tracks" 1 Pop
track "$card/Music/Tunnel Echo.m4a" 16 349 "Tunnel Echo" "Dashboard" "Card Tracks" 2 Pop
"$tool" --device "$device" card insert "$card" || echo "make-demo-music: the card's music was not added (is a card in already?)" >&2

touch "$music/.demo-music"
