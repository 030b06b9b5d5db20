#!/bin/sh
# Makes the media files the tests read, with known tags and durations, into the folder given:
#   tone.mp3     MP3 with an ID3v2.3 tag and an ID3v1 tag
#   tone-v24.mp3 MP3 with an ID3v2.4 tag and an ID3v1 tag, whose title is longer than the 30 bytes ID3v1 holds
#   tone.m4a     AAC in MP4 with item-list metadata (ilst), disc number included
#   tone.mp4     the same audio in an .mp4 file
#   clip.mp4     MPEG-4 video and AAC audio
#   tone.wma     WMA in ASF with a content description and extended attributes
#   clip.asf     WMV video and WMA audio in ASF
#   tone.wav     16-bit PCM WAVE
#   truncated.mp3 the first half of a 4 s MP3 (not in media.tsv: it has no tags, and its length is what survived)
# and media.tsv, written last, with what each file was given (file, title, artist, album, track, genre, seconds).
# Exits 77 (a skip for CTest) when ffmpeg is missing.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 FOLDER" >&2
    exit 2
fi
if ! command -v ffmpeg >/dev/null 2>&1; then
    echo "make-test-media: ffmpeg is missing, so no test media were made (install the ffmpeg package)" >&2
    exit 77
fi

out=$1
mkdir -p "$out"
rm -f "$out/media.tsv"
work=$(mktemp -d "$out/.making.XXXXXX")
trap 'rm -rf "$work"' EXIT

encode() {
    ffmpeg -nostdin -hide_banner -loglevel error -y "$@"
}

# tone SECONDS: a 440 Hz stereo tone as the input.
tone() {
    echo "-f lavfi -i sine=frequency=440:duration=$1:sample_rate=44100"
}

# clip SECONDS: a small test picture and the tone as the inputs.
clip() {
    echo "-f lavfi -i testsrc=size=160x120:rate=10:duration=$1 $(tone "$1")"
}

# record FILE TITLE ARTIST ALBUM TRACK GENRE SECONDS: the manifest line of a file made.
manifest=$work/media.tsv
printf '# file\ttitle\tartist\talbum\ttrack\tgenre\tseconds\n' >"$manifest"
record() {
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$manifest"
}

# shellcheck disable=SC2046 # the input options are meant to split into words
encode $(tone 5) -ac 2 -c:a libmp3lame -b:a 128k -id3v2_version 3 -write_id3v1 1 \
    -metadata title="Harbour Lights" -metadata artist="Café Tramontane" -metadata album="Coastal Roads" \
    -metadata track=3/12 -metadata genre=Rock -metadata date=2019 "$work/tone.mp3"
record tone.mp3 "Harbour Lights" "Café Tramontane" "Coastal Roads" 3 Rock 5

# shellcheck disable=SC2046
encode $(tone 4) -ac 2 -c:a libmp3lame -b:a 128k -id3v2_version 4 -write_id3v1 1 \
    -metadata title="Lighthouse Keeper of the Northern Shore" -metadata artist="Old Pier Band" \
    -metadata album="Shoreline" -metadata track=9 -metadata genre=Jazz -metadata date=1999 "$work/tone-v24.mp3"
record tone-v24.mp3 "Lighthouse Keeper of the Northern Shore" "Old Pier Band" "Shoreline" 9 Jazz 4

for name in tone.m4a tone.mp4; do
    # shellcheck disable=SC2046
    encode $(tone 5) -ac 2 -c:a aac -b:a 96k \
        -metadata title="Tidal Clock" -metadata artist="Ørsted Quartet" -metadata album="Salt Air" \
        -metadata track=7 -metadata disc=2 -metadata genre=Jazz "$work/$name"
    record "$name" "Tidal Clock" "Ørsted Quartet" "Salt Air" 7 Jazz 5
done

# shellcheck disable=SC2046
encode $(clip 3) -c:v mpeg4 -c:a aac -ac 2 -b:a 64k -metadata title="Night Drive" -metadata artist="Dashboard" \
    "$work/clip.mp4"
record clip.mp4 "Night Drive" "Dashboard" "" 0 "" 3

# shellcheck disable=SC2046
encode $(tone 5) -ac 2 -c:a wmav2 -b:a 64k \
    -metadata title="Lanterns" -metadata artist="Émile Berg" -metadata album="Winter Harbour" \
    -metadata track=11 -metadata genre=Reggae -metadata date=2021 "$work/tone.wma"
record tone.wma "Lanterns" "Émile Berg" "Winter Harbour" 11 Reggae 5

# shellcheck disable=SC2046
encode $(clip 3) -c:v wmv2 -c:a wmav2 -ac 2 -b:a 64k -metadata title="Signal Test" -metadata artist="Dashboard" \
    -f asf "$work/clip.asf"
record clip.asf "Signal Test" "Dashboard" "" 0 "" 3

# shellcheck disable=SC2046
encode $(tone 5) -ac 2 -c:a pcm_s16le -metadata title="Test Tone" "$work/tone.wav"
record tone.wav "Test Tone" "" "" 0 "" 5

# shellcheck disable=SC2046
encode $(tone 4) -ac 2 -c:a libmp3lame -b:a 128k "$work/whole.mp3"
head -c $(($(wc -c <"$work/whole.mp3") / 2)) "$work/whole.mp3" >"$work/truncated.mp3"
rm -f "$work/whole.mp3"

for file in "$work"/*; do
    [ "$(basename "$file")" = media.tsv ] || mv -f "$file" "$out/"
done
mv -f "$manifest" "$out/media.tsv"
