#!/bin/sh
# Makes, once for every row of kept_files.table, a used data folder in <out>/used: a start of the tandivo
# executable, a run killed while it held its store open (the store's write-ahead log and index stay beside
# it), then a member's use (tandivo_used_data_folder: an account, a snapshot and its log, requests still
# unsent in the list and the journal, a push registration, user defaults, transactions left in the store's
# write-ahead log), and in <out>/reference what a sound run on a copy of it leaves. Beside it, copies of the
# executable, the helper and the resources that a plain user can reach wherever the build is.
#   kept_files_used.sh <tandivo> <tandivo_used_data_folder> <resources folder> <out>
set -u
. "$(dirname "$0")/until_running.sh"
tandivo=$1
used=$2
resources=$3
out=$4

rm -rf "$out" && mkdir -p "$out" || exit 1
cp "$tandivo" "$used" "$out/" && cp -R "$resources" "$out/resources" && chmod -R a+rX "$out" || exit 1
folder="$out/used"
mkdir "$folder" || exit 1
run() { (cd "$out" && exec env TANDIVO_DATA="$folder" TANDIVO_RESOURCES="$out/resources" "$@"); }

run ./tandivo >"$out/first.out" 2>&1 || { echo "FAIL: the first start failed"; cat "$out/first.out"; exit 1; }
(cd "$out" && exec env TANDIVO_DATA="$folder" TANDIVO_RESOURCES="$out/resources" ./tandivo --until-stopped) >"$out/killed.out" 2>&1 &
pid=$!
wait_until_running $pid "$out/killed.out" "the run to kill never settled"
kill -KILL $pid
wait $pid 2>/dev/null
run ./tandivo_used_data_folder "$folder" >"$out/used.out" 2>&1 || { echo "FAIL: the folder could not be used"; cat "$out/used.out"; exit 1; }
store="$folder/devices/phone/documents/test_marsek_MyTandivoDataBase.sqlite"
run ./tandivo_used_data_folder --uncheckpointed-log "$store" >>"$out/used.out" 2>&1 &&
    [ "$(stat -c %s "$store-wal")" -gt 0 ] || { echo "FAIL: the store's log holds nothing"; cat "$out/used.out"; exit 1; }
# What a sound run leaves in a copy of it: the files a run fills again from the cloud, as they should be.
cp -a "$folder" "$out/reference" &&
    (cd "$out" && exec env TANDIVO_DATA="$out/reference" TANDIVO_RESOURCES="$out/resources" ./tandivo) >"$out/reference.out" 2>&1 ||
    { echo "FAIL: the run on the used folder failed"; cat "$out/reference.out"; exit 1; }
find "$folder" -type f | sort
