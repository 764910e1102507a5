#!/bin/sh
# The tandivo executable on a used data folder whose cloud database log it can read but not keep: the log
# has a torn last line, so a start keeps a copy of it aside and writes it anew, and a file-size limit (as a
# full disk would) refuses that copy. It refuses at start with one message naming the log and why, exits
# with status 1, and leaves the folder byte for byte as it was: served from memory, the phone would find an
# empty cloud and the run's writes would be acknowledged and lost. Without the limit it starts on the folder
# again, the damaged log kept aside.
#   unkept_database_log.sh <tandivo> <tandivo_used_data_folder> <resources folder>
set -u
tandivo=$1
used=$2
resources=$3

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
folder="$work/data"
run() { env TANDIVO_DATA="$folder" TANDIVO_RESOURCES="$resources" "$@"; }
run "$tandivo" >/dev/null 2>&1 || { echo "FAIL: the first start failed"; exit 1; }
run "$used" "$folder" >/dev/null 2>&1 || { echo "FAIL: the folder could not be used"; exit 1; }
log="$folder/database/log"
[ -f "$log" ] || { echo "FAIL: the used folder keeps no database log"; exit 1; }
# A torn line of 300 KB: a copy of the log is past the limit of 128 blocks (64 or 128 KiB, as the shell
# counts them), which every other file a start writes before the tree is read stays under.
{ printf '0123456789abcdef {"torn":"'; head -c 300000 /dev/zero | tr '\0' x; } >>"$log"
cp -a "$folder" "$work/before" || exit 1

status=0
# The limit's signal ignored, so a write past it fails as on a full disk instead of ending the process.
(trap '' XFSZ; ulimit -f 128 && exec env TANDIVO_DATA="$folder" TANDIVO_RESOURCES="$resources" "$tandivo") \
    >"$work/out" 2>"$work/err"
ran=$?
if [ $ran -ne 1 ]; then
    echo "FAIL: a start on a log it cannot keep ended with status $ran, not 1"
    status=1
fi
if ! grep -q "tandivo: the cloud's database cannot be used: .*$log" "$work/err"; then
    echo "FAIL: no message naming $log"
    status=1
fi
if ! diff -r "$work/before" "$folder" >"$work/diff" 2>&1; then
    echo "FAIL: the refused start changed the data folder:"
    cat "$work/diff"
    status=1
fi
[ $status -eq 0 ] || { cat "$work/out" "$work/err"; exit 1; }

run "$tandivo" >"$work/out" 2>&1 || { echo "FAIL: the start without the limit failed"; cat "$work/out"; exit 1; }
[ -f "$log.damaged-1" ] || { echo "FAIL: the damaged log was not kept aside"; cat "$work/out"; exit 1; }
echo "refused with status 1, the folder left as it was; started again without the limit"
