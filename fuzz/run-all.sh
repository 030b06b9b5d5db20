#!/bin/sh
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz, then runs
# every target at once for SECONDS (default 30), each from its seed corpus in fuzz/corpus/<name>/ (one folder per
# target fuzz-<name>). Fails when a target crashes, hangs (10 s on one input), leaks or runs out of memory; the
# input that did it is kept in build-fuzz/fuzz-artifacts/.
set -eu

seconds=${1:-30}
case $seconds in
    '' | *[!0-9]*)
        echo "usage: $0 [SECONDS]" >&2
        exit 2
        ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVELMORA_FUZZ=ON -DVELMORA_SANITIZE=ON >/dev/null
cmake --build "$build" --target fuzzers

mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
pids=
for seeds in "$root"/fuzz/corpus/*/; do
    name=$(basename "$seeds")
    corpus=$build/fuzz-corpus/$name
    mkdir -p "$corpus"
    # New inputs go to the work corpus; the seeds in the source tree stay as they are.
    "$build/bin/fuzz-$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" "$seeds" \
        >"$build/fuzz-logs/$name.log" 2>&1 &
    pids="$pids $!:$name"
done

failed=
for entry in $pids; do
    if wait "${entry%%:*}"; then
        echo "fuzz-${entry#*:}: no crash, hang or leak in $seconds s"
    else
        failed="$failed ${entry#*:}"
        echo "fuzz-${entry#*:}: FAILED; the end of build-fuzz/fuzz-logs/${entry#*:}.log:" >&2
        tail -n 40 "$build/fuzz-logs/${entry#*:}.log" >&2
    fi
done
if [ -n "$failed" ]; then
    echo "fuzzing failed:$failed" >&2
    exit 1
fi
