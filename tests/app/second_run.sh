#!/bin/sh
# Two runs of the tandivo executable on one data folder: while the first runs (--until-stopped), a second on
# the same folder is refused at once with one message naming the folder and why, and status 1, leaving the
# folder's files as they were; the first runs on and stops cleanly, and a run after it starts on the folder.
#   second_run.sh <tandivo>
set -u
. "$(dirname "$0")/until_running.sh"
tandivo=$1
work=$(mktemp -d) || exit 1
pid=""
trap '[ -z "$pid" ] || kill -KILL $pid 2>/dev/null; rm -rf "$work"' EXIT
folder="$work/data"
TANDIVO_DATA="$folder" "$tandivo" --until-stopped >"$work/first" 2>&1 &
pid=$!
wait_until_running $pid "$work/first" "the first run never came to run until stopped"

status=0
listing() { (cd "$folder" && find . -type f ! -name '*.tmp-*' -exec sha256sum {} + | sort); }
# The first run is held still while the second comes and goes, so what the folder holds can change only by
# the second (a stopped process keeps its lock on the folder).
kill -STOP $pid
before=$(listing)
TANDIVO_DATA="$folder" "$tandivo" >"$work/second" 2>"$work/second.err"
code=$?
cat "$work/second" "$work/second.err"
[ $code -eq 1 ] || { echo "FAIL: the second run ended with status $code, not 1"; status=1; }
[ "$(cat "$work/second.err")" = "tandivo: the data folder $folder cannot be used: another run of tandivo holds it; one run at a time keeps what it holds whole" ] ||
    { echo "FAIL: the second run did not refuse with the one message wanted"; status=1; }
grep -q "screen on top" "$work/second" && { echo "FAIL: the second run launched"; status=1; }
[ "$(listing)" = "$before" ] || { echo "FAIL: the second run changed the folder's files"; status=1; }
kill -CONT $pid

kill -TERM $pid
wait $pid
code=$?
pid=""
[ $code -eq 0 ] && [ "$(tail -n 1 "$work/first")" = "tandivo: stopped cleanly" ] ||
    { echo "FAIL: the first run did not stop cleanly (status $code)"; cat "$work/first"; status=1; }
again=$(TANDIVO_DATA="$folder" "$tandivo" 2>&1)
code=$?
[ $code -eq 0 ] && printf '%s\n' "$again" | grep -q "screen on top: the log-in screen" ||
    { echo "FAIL: a run after the first does not start on the folder (status $code):"; printf '%s\n' "$again" | tail -40; status=1; }
exit $status
